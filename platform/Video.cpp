/*
 * Starts SDL's video and event subsystems for each CVideo, refuses a fallback driver when a
 * display is required, and stops the subsystems again on destruction. A readable reason for any
 * failure goes into m_error. The static desktop checks combine a process-wide headless flag, the X
 * connection-lost state kept by X11Window and the environment.
 */
#include "platform/Video.h"

#include "platform/X11Window.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace KavirelDLL {

namespace {
constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
// Shared by every CVideo and by the static checks. It is read and written atomically.
std::atomic<bool> g_forcedHeadless{false};

// A variable that is unset and one that is set to the empty string both count as unset.
bool envSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}
} // namespace

CVideo::CVideo(bool needDisplay) {
    if (SDL_InitSubSystem(kSubsystems) != 0) {
        m_error = std::string("video initialisation failed: ") + SDL_GetError();
        return;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* named = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    // This applies only when the SDL_VIDEODRIVER hint named no driver. SDL then chose offscreen or
    // dummy on its own, meaning no display server answered, so the subsystems are stopped again
    // and the object stays not ready.
    if (needDisplay && !(named && *named) && driver &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_QuitSubSystem(kSubsystems);
        // SDL_WasInit(0) returns 0 only when no subsystem is still running, so the whole library
        // can be shut down.
        if (SDL_WasInit(0) == 0) SDL_Quit();
        m_error = "no display could be opened (";
        // Example: DISPLAY=:0 set but unreachable gives "no display could be opened (DISPLAY=:0
        // cannot be reached; SDL_VIDEODRIVER=dummy runs without one)".
        if (envSet("DISPLAY") || envSet("WAYLAND_DISPLAY")) {
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
                if (envSet(name)) m_error += std::string(name) + "=" + std::getenv(name) + " ";
            m_error += "cannot be reached; ";
        } else {
            m_error += "neither DISPLAY nor WAYLAND_DISPLAY is set; ";
        }
        m_error += "SDL_VIDEODRIVER=dummy runs without one)";
        return;
    }
    m_ready = true;
}

CVideo::~CVideo() {
    // A lost display is left as it is: stopping the video would talk to it.
    if (!isReady()) return;
    SDL_QuitSubSystem(kSubsystems);
    // The last user of SDL in the process frees what the subsystems leave behind.
    if (SDL_WasInit(0) == 0) SDL_Quit();
}

std::string CVideo::driverName() const {
    if (!m_ready) return {};
    const char* name = SDL_GetCurrentVideoDriver();
    return name ? name : "";
}

bool CVideo::desktopAvailable() {
    if (g_forcedHeadless.load() || displayLost()) return false;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // This reads the environment, not SDL's hint, so it gives the same answer before any CVideo
    // exists.
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) return false;
    return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY");
}

void CVideo::forceHeadless(bool on) { g_forcedHeadless.store(on); }

void CVideo::setDisplayLostHook(DisplayLostHook hook, void* context) { setX11ConnectionLostHook(hook, context); }

bool CVideo::displayLost() { return isX11ConnectionLost(); }

} // namespace KavirelDLL
