/*
 * Runs the game window: it owns the display surfaces, timers, input pollers, listener lists, a
 * deferred-deletion bin and the optional sound, music, keyboard and mouse parts reached through
 * CWindowParts hooks. The full constructor sets the shared paths, timers, listener containers and
 * bin; a display mode or surface must then be created before Redraw draws anything. Each Tick
 * redraws dirty rectangles, ticks pollers and timers, runs animations, sounds, music loops and
 * collisions, then flushes signals, and domodal adds the application's own step and the quit flag.
 * release tears parts down in a fixed order, and only when the window owns its devices.
 */
#include "display/Window.h"

#include <cstdlib>
#include <vector>

#include "core/CommandLine6.h"
#include "core/File.h"
#include "core/HiResTimer.h"
#include "core/Log.h"
#include "core/WindowLink.h"
#include "display/Collisions.h"
#include "display/DirectDrawSurface.h"
#include "display/InputPoller.h"
#include "display/MouseListener.h"
#include "display/RefreshRegion.h"
#include "display/RefreshScreen.h"
#include "display/SecondaryDisplay.h"
#include "display/ShellServices.h"
#include "display/Surface.h"
#include "display/WindowParts.h"
#include "platform/Display.h"
#include "platform/Files.h"
#include "platform/ImageLibrary.h"
#include "platform/MessageBox.h"
#include "platform/PlatformTime.h"

namespace KavirelDLL {

// Set by the full constructor from its arguments and shared by every window.
CXString CWindow::exePath;
CXString CWindow::dllPath;
// References into CGamePaths storage, so assigning through CWindow changes the values CGamePaths
// reads.
CXString& CWindow::rootPath = CGamePaths::rootPath;
CXString& CWindow::gameProductPath = CGamePaths::gameProductPath;
bool CWindow::paused = false;

namespace {

// The most recently constructed window, returned by getCurrentWindow; the destructor clears it
// only if it still names that window.
CWindow* g_current = nullptr;
// Set by set(); when non-null it receives OnWindowCommand instead of the window passed in.
CWindow* g_stored = nullptr;
void* g_instance = nullptr;

// The core library's questions about the window.
bool answerTheCore() {
    // Hooks through which the core library asks a window for its language and command-line
    // interfaces.
    CWindowLink::language = [](CWindow* window) { return window->getLangIfc(); };
    CWindowLink::commandLine = [](CWindow* window) { return window->getCommandLineIfc(); };
    return true;
}
// The initializer runs answerTheCore during static initialisation; the value itself is never read.
[[maybe_unused]] const bool g_coreKnowsTheWindow = answerTheCore();

// Copies the list so callers can walk it while handlers add or remove items; callers recheck
// contains() before each use so an item removed during the walk is skipped. A null list gives an
// empty vector.
template <typename T>
std::vector<T*> snapshot(const CXArray* list) {
    std::vector<T*> items;
    if (!list) return items;
    for (int i = 0; i < list->getSize(); ++i) items.push_back(static_cast<T*>(list->at(i)));
    return items;
}

} // namespace

// ---------------------------------------------------------------- deferred deletion

CPublicTrash::CPublicTrash(CWindow* window)
    : CXVector(101, 0.75f), m_timers(window ? window->GetTimerInterface() : nullptr),
      m_id(static_cast<int>(reinterpret_cast<uintptr_t>(this))) {
    // Asks for a callback every kPeriodMs under an id made from the bin's own address; without a
    // window or timer interface the bin is flushed only by its destructor.
    if (m_timers) m_timers->add(m_id, kPeriodMs, static_cast<CTimerNotificator*>(this));
}

CPublicTrash::~CPublicTrash() {
    // The timer goes first so onTimer cannot run while the destructor's final flush deletes
    // objects.
    if (m_timers) m_timers->remove(m_id);
    flushMarked();
}

void CPublicTrash::onTimer(int) { flushMarked(); }

void CPublicTrash::flushMarked() {
    // Deletes each object whose isToDelete() is true and keeps the rest, null entries included. i
    // advances only when nothing is removed, because removeAt shifts the next item into slot i:
    // with [a*, b, c*] (marked *), a goes at 0, b moves to 0 and is kept, then c goes at 1.
    for (int i = 0; i < getSize();) {
        CXObject* object = at(i);
        if (object && object->isToDelete()) {
            // Out of the list before it goes, in case its destructor looks at the bin.
            removeAt(i);
            delete object;
        } else {
            ++i;
        }
    }
}

// ---------------------------------------------------------------- construction

CWindow::CWindow() { g_current = this; }

CWindow::CWindow(CLanguageOSVer* language) : m_language(language) { g_current = this; }

CWindow::CWindow(CDisplay* hwnd, CInput* input, CCommandLine6* commandLine, CLanguageOSVer* language,
                 CXSize resolution, int32_t cursor, CXString exePathArg, CXString dllPathArg,
                 CXString gameProductPathArg, bool noPollThread)
    : m_hwnd(hwnd), m_input(input), m_language(language), m_screenSize(resolution),
      m_noPollThread(noPollThread), m_commandLine(commandLine), m_mainCursor(cursor), m_ownsDevices(true) {
    // Without a command line the window is windowed.
    m_windowed = commandLine ? commandLine->isWindowMode() : true;
    CHiResTimer::timer.Init();
    exePath = exePathArg;
    dllPath = dllPathArg;
    // Taken from the process's working directory at construction, not from an argument.
    rootPath = CFile::getCurrentDirectory();
    gameProductPath = gameProductPathArg;
    // Seeds rand from the platform clock.
    std::srand(static_cast<unsigned>(CPlatformClock::milliseconds()));
    g_current = this;

    // Made before the bin below, which asks the window for its timer interface when it is built.
    m_timers = new CXTimer(this);
    m_pollers = new CXArray(101, 0.75f);
    if (!m_cursorLocked) SetMainCursor();

    // -nosound silences everything: the device is then a silent one that keeps time. -2bin plays nothing, so
    // it never asks for the sound card.
    if (commandLine) m_soundOn = commandLine->isSoundEnabled() && !commandLine->is2Bin();
    // Each part is optional: a null hook skips that part and its pointer keeps its member default.
    // The mouse part is made only when a poll thread is allowed.
    if (CWindowParts::openSound) CWindowParts::openSound(this);
    if (CWindowParts::makeMusic) m_music = CWindowParts::makeMusic(this);
    if (CWindowParts::makeKeyboard) m_keyboard = CWindowParts::makeKeyboard(this);
    if (!noPollThread && CWindowParts::makeMouse) m_mouse = CWindowParts::makeMouse(this);

    m_keyListeners = new CXArray(101, 0.75f);
    m_mcListeners = new CXVector(101, 0.75f);
    m_mouseListeners = new CSortedVector(101);
    m_collisionInspector = new CCollisionInspector();
    m_trash = new CPublicTrash(this);

    // Without a command line these flags keep their member defaults.
    if (commandLine) {
        m_musicOn = commandLine->isMusicEnabled();
        m_soundOn = commandLine->isSoundEnabled();
        m_vmem = commandLine->isVMem();
    }
    // Paired with CImageLibrary::stop in the destructor.
    CImageLibrary::start();
}

CWindow::~CWindow() {
    // release runs first; the pollers container and the image library go only when this window
    // owns its devices.
    release();
    if (m_ownsDevices) {
        delete m_pollers;
        m_pollers = nullptr;
        CImageLibrary::stop();
    }
    // Cleared only if still naming this window, so a newer window stays current.
    if (g_current == this) g_current = nullptr;
    if (g_stored == this) g_stored = nullptr;
}

void CWindow::releaseDisplay() {
    // Deletes the display objects only when buildScreen made them; the pointers are nulled so a
    // second call or a later CreateSurface starts from nothing.
    if (!m_ownsScreen) return;
    delete m_refreshScreen;
    m_refreshScreen = nullptr;
    delete m_secondaryDisplay;
    m_secondaryDisplay = nullptr;
    delete m_canvas;
    m_canvas = nullptr;
    delete m_surface;
    m_surface = nullptr;
    m_ownsScreen = false;
}

void CWindow::release() {
    // Graphics objects and the bin go while m_timers still exists: the bin's destructor removes
    // its timer from it, which would reach freed memory if timers were deleted first.
    if (m_ownsDevices) CGraphicsObject::ReleaseGraphics();
    if (m_ownsDevices) {
        delete m_trash;
        m_trash = nullptr;
    }
    releaseDisplay();
    // A window that does not own its devices stops here and leaves parts, timers and listener
    // lists alone.
    if (!m_ownsDevices) return;
    if (CWindowParts::freeMusic) CWindowParts::freeMusic(m_music);
    m_music = nullptr;
    delete m_timers;
    m_timers = nullptr;
    if (CWindowParts::freeKeyboard) CWindowParts::freeKeyboard(m_keyboard);
    m_keyboard = nullptr;
    if (CWindowParts::freeMouse) CWindowParts::freeMouse(m_mouse);
    m_mouse = nullptr;
    delete m_collisionInspector;
    m_collisionInspector = nullptr;
    if (CWindowParts::closeSound) CWindowParts::closeSound();
    delete m_keyListeners;
    m_keyListeners = nullptr;
    delete m_mcListeners;
    m_mcListeners = nullptr;
    // The entries were made by registerMouseListener and are owned here; the listeners they point
    // to are not deleted.
    if (m_mouseListeners) {
        for (int i = 0; i < m_mouseListeners->getSize(); ++i) delete m_mouseListeners->at(i);
        delete m_mouseListeners;
        m_mouseListeners = nullptr;
    }
    // Only forgotten, not deleted.
    m_input = nullptr;
    if (CWindowParts::freeHotSpots) CWindowParts::freeHotSpots();
}

CWindow* CWindow::getCurrentWindow() { return g_current; }

// ---------------------------------------------------------------- display

int CWindow::buildScreen() {
    // Needs m_surface already set: the screen size is read from it after the canvas is made.
    // Always returns 0.
    m_canvas = new CDirectDrawSurface(this, m_hwnd);
    m_screenSize = m_surface->GetScreenSize();
    m_refreshScreen = new CRefreshScreen(this, false);
    m_ownsScreen = true;
    // A display error left by an earlier try (16 bits before 15) is over.
    if (LastError() == ERR_GRAPHICS_DEVICE) setErrorCode(0);
    return 0;
}

int CWindow::CreateSurface(CDisplay* second) {
    releaseDisplay();
    m_surface = new CSurface(m_hwnd, m_screenSize.cx, m_screenSize.cy);
    // On error the surface is deleted, the code recorded on the window and returned; the display
    // stays released.
    if (int error = m_surface->LastError()) {
        delete m_surface;
        m_surface = nullptr;
        setErrorCode(error);
        return error;
    }
    buildScreen();
    // The secondary display is built with the command line's delay, 0 without one, and attached to
    // the surface.
    if (second) {
        m_secondaryDisplay =
            new CSecondaryDisplay(second, this, m_commandLine ? m_commandLine->getDelay() : 0);
        m_surface->setSecondaryDisplay(m_secondaryDisplay);
    }
    return 0;
}

int CWindow::SetDisplayMode(CXSize size, int bpp) {
    // A zero width or height keeps the whole current size: SetDisplayMode(CXSize(0, 600), 16) uses
    // m_screenSize, not 0x600.
    if (size.cx == 0 || size.cy == 0) size = m_screenSize;
    releaseDisplay();
    // Page flipping only when the command line enables it.
    const bool flip = m_commandLine && m_commandLine->isPageFlippingEnabled();
    m_surface = new CSurface(&size, &bpp, m_hwnd, flip);
    if (int error = m_surface->LastError()) {
        delete m_surface;
        m_surface = nullptr;
        setErrorCode(error);
        return error;
    }
    return buildScreen();
}

int CWindow::SetDisplayMode(int width, int height, int bpp) {
    return SetDisplayMode(CXSize(width, height), bpp);
}

// Null with no surface.
char* CWindow::GetScreenPtr() { return m_surface ? m_surface->GetScreenPtr() : nullptr; }

// 0 with no surface.
int CWindow::GetBpp() const { return m_surface ? m_surface->GetBPP() : 0; }

void CWindow::Invalidate() {
    // The cast picks the CXRect* overload; a bare nullptr would be ambiguous between the pointer
    // overloads.
    if (m_refreshScreen) m_refreshScreen->Invalidate(static_cast<CXRect*>(nullptr));
}

void CWindow::Invalidate(CXRect* rect) {
    if (m_refreshScreen) m_refreshScreen->Invalidate(rect);
}

void CWindow::Invalidate(CGraphicsObject* object) {
    if (m_refreshScreen) m_refreshScreen->Invalidate(object);
}

void CWindow::SetBackground(CGraphicsObject* object) {
    if (m_refreshScreen) m_refreshScreen->SetBackground(object);
}

void CWindow::SetBackground(CColor* color) {
    if (m_refreshScreen) m_refreshScreen->SetBackground(color);
}

void CWindow::SetBackground(CXString fileName) {
    if (m_refreshScreen) m_refreshScreen->SetBackground(fileName);
}

// Always returns 0.
int CWindow::Redraw(bool force) {
    if (!m_surface || !m_refreshScreen || !m_canvas) return 0;
    // An inactive window draws only when forced.
    if (!force && !m_active) return 0;
    bool redrawAll = false;
    const bool drawn = m_refreshScreen->Redraw(m_canvas, m_surface, &redrawAll);
    // With page flipping a drawn frame is flipped whole; otherwise each dirty rectangle is copied
    // from canvas to surface, a null entry meaning the whole canvas. Right and bottom are clipped
    // to the canvas, so (600,400,900,700) on an 800x600 canvas becomes (600,400,800,600); empty
    // rectangles are skipped.
    if (drawn && m_surface->IsFlippingEnabled()) {
        m_surface->Flip();
    } else {
        if (drawn) {
            CRefreshRegion* region = m_refreshScreen->getRefreshList();
            const CXSize size = m_canvas->Size();
            for (int i = 0; i < region->getSize(); ++i) {
                CXRect* entry = region->rectAt(i);
                CXRect r = entry ? *entry : CXRect(0, 0, size.cx, size.cy);
                if (r.Width() == 0 || r.Height() == 0) continue;
                r.right = std::min(r.right, size.cx);
                r.bottom = std::min(r.bottom, size.cy);
                m_surface->Blt(m_canvas, r.left, r.top, &r);
            }
        }
        // Presented every frame: the display draws again what the desktop may have lost.
        m_surface->Present();
    }
    // The dirty list is cleared only after a drawn frame, so rectangles queued meanwhile wait for
    // the next one.
    if (drawn) m_refreshScreen->getRefreshList()->clear();
    // A full redraw asked for by the refresh screen is queued for the next frame.
    if (redrawAll) Invalidate();
    return 0;
}

void CWindow::ShowError(CXString caption) {
    // Nothing is shown when no error is recorded; otherwise one of three fixed texts is picked by
    // code, graphics device, sound device or anything else, and shown with an OK button over the
    // window.
    const int code = LastError();
    if (code == 0) return;
    const char* text = code == ERR_GRAPHICS_DEVICE ? "Nieprawid\xB3owe dzia\xB3"
                                                     "anie karty graficznej."
                       : code == ERR_SOUND_DEVICE  ? "Nieprawid\xB3owe dzia\xB3"
                                                     "anie karty d\x9Fwi\xEAkowej."
                                                   : "Nieznany b\xB3\xB9"
                                                     "d krytyczny.";
    showMessageBox(caption.GetBuffer(), text, EMessageButtons::Ok, EMessageAnswer::Ok, m_hwnd);
}

// ---------------------------------------------------------------- frames

int CWindow::Tick() {
    // Order per frame: draw, secondary display, pollers, timers, animations, sounds, music loops,
    // collisions, then signal flushes and listener flushes last.
    Redraw(false);
    if (m_secondaryDisplay) m_secondaryDisplay->redraw();
    // Input is read on the main thread, so the frame ticks the pollers itself.
    if (m_active)
        for (CInputPoller* poller : snapshot<CInputPoller>(m_pollers))
            if (m_pollers->contains(poller)) poller->tick();
    // Timer callbacks fire from here, on the main thread.
    if (m_timers) m_timers->domodal();
    if (m_application) {
        CAnimationManager* animations = m_application->getAnimoManagerIfc();
        if (animations && CWindowParts::runAnimations) CWindowParts::runAnimations(animations);
        CSoundManager* sounds = m_application->getSoundManagerIfc();
        if (sounds && CWindowParts::runSounds) CWindowParts::runSounds(sounds);
    }
    if (CWindowParts::raiseMusicLoops) CWindowParts::raiseMusicLoops(this);
    if (m_collisionInspector) m_collisionInspector->tick();
    // Signals are flushed from every poller even while inactive, unlike the tick above.
    for (CInputPoller* poller : snapshot<CInputPoller>(m_pollers))
        if (m_pollers->contains(poller)) poller->flushSignals(true);
    // Each listener is flushed only if still in the list, so one removed by an earlier flush is
    // skipped.
    if (m_mcListeners) {
        std::vector<CXObject*> listeners;
        for (int i = 0; i < m_mcListeners->getSize(); ++i) listeners.push_back(m_mcListeners->at(i));
        for (CXObject* listener : listeners)
            if (m_mcListeners->contains(listener) && CWindowParts::flushObject)
                CWindowParts::flushObject(listener);
    }
    return 0;
}

bool CWindow::domodal() {
    Tick();
    // Leaves when the application's step asks to or m_quit is set; without an application only
    // m_quit counts.
    const bool leave = m_application ? m_application->domodal() : false;
    return leave || m_quit;
}

// ---------------------------------------------------------------- window events

int CWindow::OnCreate() {
    // Registers the window itself as timer id 0 with period 1.
    if (m_timers) m_timers->add(0, 1, this);
    return 0;
}

int CWindow::OnTimer(int) { return 0; }

int CWindow::OnActivateApp(bool active) {
    // A repeated notice of the same state is ignored.
    if (active == m_active) return 0;
    m_active = active;
    if (!active) {
        // The pollers read nothing while inactive, so they take now what came before the focus went: the
        // releases of the keys and buttons held then, or a held key would repeat until the focus came back.
        for (CInputPoller* poller : snapshot<CInputPoller>(m_pollers))
            if (m_pollers->contains(poller)) poller->tick();
        if (m_refreshScreen) m_refreshScreen->onFocusOff();
        if (CWindowParts::focusLost) CWindowParts::focusLost();
        m_windowDragged = false;
    } else {
        m_windowDragged = false;
        if (m_refreshScreen) {
            m_refreshScreen->onFocusOn();
            Invalidate();
        }
        if (CWindowParts::focusBack) CWindowParts::focusBack();
    }
    return 0;
}

int CWindow::OnDestroy() {
    quit();
    return 0;
}

// Without an application the exit is allowed.
bool CWindow::OnExit() { return m_application ? m_application->OnExit() : true; }

int CWindow::OnMove(int x, int y) {
    // Only windowed mode with a refresh screen follows the move; the position is passed on and the
    // whole screen invalidated.
    if (!m_windowed || !m_refreshScreen) return 0;
    m_refreshScreen->SetPosition(x, y);
    Invalidate();
    return 0;
}

void CWindow::startDraggingWindow(int x, int y) {
    // Records the point where the window was caught.
    m_windowDragged = true;
    m_catchX = x;
    m_catchY = y;
}

// ---------------------------------------------------------------- timers

void CWindow::SetTimer(int id, unsigned int periodMs, CTimerNotificator* unit, bool flag) {
    // With no unit the window itself is notified and flag is not passed on.
    if (!m_timers) return;
    if (unit)
        m_timers->add(id, periodMs, unit, flag);
    else
        m_timers->add(id, periodMs, this);
}

void CWindow::KillTimer(int id) {
    if (m_timers) m_timers->remove(id);
}

// ---------------------------------------------------------------- sound

CXString CWindow::GetSoundFXFullPath(CXString name) {
    // Without a sound folder the name is returned as is; otherwise folder and name are joined with
    // a backslash, so "sfx" and "hit.wav" give "sfx\hit.wav".
    if (!m_soundFXPath.IsString()) return name;
    CXString full = m_soundFXPath;
    full += "\\";
    full += name;
    return full;
}

// ---------------------------------------------------------------- cursors

void CWindow::showCursorId(int32_t cursor) {
    // Cursor id 0 is never shown.
    if (cursor && m_hwnd) m_hwnd->setCursor(cursor);
}

void CWindow::SetCursor(int32_t cursor) {
    // Every cursor change below is skipped while m_cursorLocked is set; the active cursor also
    // waits on m_activeCursorLocked.
    if (!m_cursorLocked) showCursorId(cursor);
}

void CWindow::SetMainCursor() {
    if (m_mainCursor && !m_cursorLocked) showCursorId(m_mainCursor);
}

void CWindow::BeginActiveCursor() {
    if (m_activeCursor && !m_activeCursorLocked && !m_cursorLocked) showCursorId(m_activeCursor);
}

void CWindow::BeginWaitCursor() {
    if (m_waitCursor && !m_cursorLocked) showCursorId(m_waitCursor);
}

void CWindow::lockActiveCursor(bool locked) {
    // The main cursor is shown before the lock state changes.
    SetMainCursor();
    m_activeCursorLocked = locked;
}

void CWindow::ShowCursor() {
    // Visibility follows a counter, shown while it is 0 or more: two hides then one show leave it
    // at -1, hidden, so each hide needs a matching show.
    ++m_cursorCount;
    if (m_hwnd) m_hwnd->setCursorVisible(m_cursorCount >= 0);
}

void CWindow::HideCursor() {
    --m_cursorCount;
    if (m_hwnd) m_hwnd->setCursorVisible(m_cursorCount >= 0);
}

void CWindow::enableMouse(bool enabled) {
    // Disabling the mouse shows the wait cursor; enabling it shows the main one.
    m_mouseEnabled = enabled;
    if (enabled)
        SetMainCursor();
    else
        BeginWaitCursor();
}

// ---------------------------------------------------------------- listeners and pollers

int CMouseListenerEntry::compare(CXObject* other) {
    // Returns -1, 0 or 1 by priority; a null other compares equal.
    auto* o = static_cast<CMouseListenerEntry*>(other);
    // Only the sign counts; a difference could overflow.
    return o ? (m_priority > o->m_priority) - (m_priority < o->m_priority) : 0;
}

void CWindow::registerKeyListener(CKeyListener* listener) {
    // Null and already registered listeners are ignored.
    if (listener && m_keyListeners && !m_keyListeners->contains(listener)) m_keyListeners->add(listener);
}

void CWindow::removeKeyListener(CKeyListener* listener) {
    if (m_keyListeners) m_keyListeners->remove(listener);
}

// One entry per listener: a second registration is ignored and keeps the first priority.
void CWindow::registerMouseListener(CMouseListener* listener, int priority) {
    if (!listener || !m_mouseListeners) return;
    for (int i = 0; i < m_mouseListeners->getSize(); ++i)
        if (static_cast<CMouseListenerEntry*>(m_mouseListeners->at(i))->getListener() == listener) return;
    m_mouseListeners->add(new CMouseListenerEntry(listener, priority));
}

void CWindow::removeMouseListener(CMouseListener* listener) {
    if (!m_mouseListeners) return;
    // Removes and deletes the first entry for the listener; an unknown listener changes nothing.
    for (int i = 0; i < m_mouseListeners->getSize(); ++i) {
        auto* entry = static_cast<CMouseListenerEntry*>(m_mouseListeners->at(i));
        if (entry->getListener() == listener) {
            m_mouseListeners->removeAt(i);
            delete entry;
            return;
        }
    }
}

void CWindow::setMouseCaption(CMouseListener* listener) {
    if (!listener || !m_mouseListeners || m_mouseListeners->getSize() == 0) return;
    // The last entry counts as the top one. If the listener isn't already there, both the top
    // listener and it get onLooseFocus, and it is re-registered with priority 1000000; a listener
    // not yet registered is simply added.
    auto* top = static_cast<CMouseListenerEntry*>(m_mouseListeners->at(m_mouseListeners->getSize() - 1));
    if (top->getListener() == listener) return;
    top->getListener()->onLooseFocus();
    removeMouseListener(listener);
    listener->onLooseFocus();
    registerMouseListener(listener, 1000000);
}

void CWindow::addIPoller(CInputPoller* poller) {
    // Guarded by m_criticalSection; being recursive, a thread already holding it may call again.
    std::lock_guard<std::recursive_mutex> lock(m_criticalSection);
    if (poller && m_pollers && !m_pollers->contains(poller)) m_pollers->add(poller);
}

void CWindow::removeIPoller(CInputPoller* poller) {
    std::lock_guard<std::recursive_mutex> lock(m_criticalSection);
    if (m_pollers) m_pollers->remove(poller);
}

void CWindow::removeAllIPollers() {
    std::lock_guard<std::recursive_mutex> lock(m_criticalSection);
    if (m_pollers) m_pollers->removeAll();
}

// ---------------------------------------------------------------- logs and paths

void CWindow::toLog(CXString text, bool flag) { toWindowLog(text.GetBuffer(), flag); }

// ---------------------------------------------------------------- window menu

void set(CWindow* window, void* instance) {
    // Stores the window and instance used by OnWindowCommand.
    g_stored = window;
    g_instance = instance;
}

void OnWindowCommand(CWindow* window, void*, int command) {
    // Command 40001 quits; 40004 invalidates and redraws unforced, which draws nothing while the
    // window is inactive. Other commands are ignored.
    CWindow* target = g_stored ? g_stored : window;
    if (!target) return;
    if (command == 40001) {
        target->quit();
    } else if (command == 40004) {
        target->Invalidate();
        target->Redraw(false);
    }
}

} // namespace KavirelDLL
