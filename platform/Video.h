#pragma once
#include <string>

namespace KavirelDLL {

// Owns the desktop's video and event services for its lifetime. Several may exist at once and they may be
// created and destroyed repeatedly; the services stop with the last one. Main thread only.
class CVideo {
public:
    // needDisplay: a driver SDL falls back on without a display server (offscreen, dummy) counts as none,
    // unless SDL_VIDEODRIVER names it, so a game never runs where nobody sees it.
    explicit CVideo(bool needDisplay = false);
    ~CVideo();
    CVideo(const CVideo&) = delete;
    CVideo& operator=(const CVideo&) = delete;

    // True when the services started (lastError() says why not) and the display was not lost since.
    bool isReady() const { return m_ready && !displayLost(); }
    const std::string& lastError() const { return m_error; }
    // Name of the video driver in use ("x11", "wayland", "dummy"), empty when not ready.
    std::string driverName() const;

    // Whether real windows and message boxes can appear: a display server is named, the video driver is not
    // a dummy one and headless running was not forced.
    static bool desktopAvailable();
    // Forces headless running for the whole process (tests, batch runs): no message box ever opens.
    static void forceHeadless(bool on);

    // The connection to the display broke (another program cut it, the display server ended). From then on
    // nothing reaches the desktop: no video is ready, no desktop is available (message boxes write to standard
    // error), displays and input do nothing. The loss is found inside a desktop call on the main thread; there
    // one line on standard error says so, the hook runs (it may save, it must not wait for the desktop) and
    // the process ends at once (_exit, other threads neither stopped nor joined) with the hook's answer as its
    // exit status, 1 without a hook. Only on X; elsewhere SDL's own handling stays.
    using DisplayLostHook = int (*)(void* context);
    static void setDisplayLostHook(DisplayLostHook hook, void* context);
    static bool displayLost();

private:
    bool m_ready = false;
    std::string m_error;
};

} // namespace KavirelDLL
