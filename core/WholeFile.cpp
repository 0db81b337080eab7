/*
 * Runs a caller's writer against a file opened for replacement, committing only when the writer
 * answers true; any failure is logged with the kind and name and reported as ERR_FILE_WRITE.
 */
#include "core/WholeFile.h"

#include "core/Log.h"

namespace KavirelDLL {

int writeWholeFile(CWindow* window, const CXString& name, int mode, const char* what,
                   const std::function<bool(CFile&)>& body) {
    CFile file;
    if (file.openToReplace(window, name, mode) != ERR_NONE) {
        logMessage("%s %s: cannot be created; nothing is written", what, name.GetBuffer());
        return ERR_FILE_WRITE;
    }
    // The || stops at a false body, so commit is reached only after the body has written
    // everything.
    if (!body(file) || file.commit() != ERR_NONE) {
        file.Close();
        logMessage("%s %s: writing failed; nothing is kept", what, name.GetBuffer());
        return ERR_FILE_WRITE;
    }
    return ERR_NONE;
}

} // namespace KavirelDLL
