// A small X11 helper for the standalone smoke test: it waits for the display, finds top-level
// windows by name and asks one to close the way a window manager does, with a WM_DELETE_WINDOW
// message.
//
//   x11window wait-display SECONDS   exit 0 once the display ($DISPLAY) accepts a connection, after
//                                    creating the window-manager protocol atoms (see below)
//   x11window list                   print "id<TAB>name" of every named top-level window
//   x11window wait NAME SECONDS      exit 0 once a mapped top-level window named NAME exists
//   x11window close NAME             send WM_DELETE_WINDOW to every top-level window named NAME
//
// Exit codes: 0 done, 1 no such window (or timed out), 2 usage error, 3 no display.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace
{
constexpr int kExitDone = 0;
constexpr int kExitNotFound = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoDisplay = 3;

constexpr auto kPollInterval = std::chrono::milliseconds (100);

// A desktop's window manager creates these atoms; a bare X server has none of them. The framework
// only looks them up (it never creates them) when it opens a window, and without them its windows
// neither announce nor answer WM_DELETE_WINDOW. The server must run with -noreset so that they
// outlive this helper's connection.
constexpr const char* kWindowManagerAtoms[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING"};

using Clock = std::chrono::steady_clock;

int ignoreErrors (Display*, XErrorEvent*)
{
    // A window may vanish between listing and querying it.
    return 0;
}

Clock::time_point deadlineAfter (const char* seconds)
{
    return Clock::now() +
           std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (std::atof (seconds)));
}

/** A window's text property as raw 8-bit data, whatever its type (STRING or UTF8_STRING). */
std::string textProperty (Display* display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::string text;

    if (XGetWindowProperty (display, window, property, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                            &remaining, &data) == Success &&
        data != nullptr && format == 8)
        text.assign (reinterpret_cast<const char*> (data), count);

    if (data != nullptr)
        XFree (data);

    return text;
}

/** The window's name: _NET_WM_NAME when set, else WM_NAME; empty when it has none. */
std::string windowName (Display* display, Window window)
{
    auto name = textProperty (display, window, XInternAtom (display, "_NET_WM_NAME", False));
    return name.empty() ? textProperty (display, window, XA_WM_NAME) : name;
}

bool isMapped (Display* display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

/** Calls action on every named top-level window (a child of the root), or only on those named
    wanted when it is not empty. Returns how many windows the action accepted. */
int forEachWindow (Display* display, const std::string& wanted,
                   const std::function<bool (Window, const std::string&)>& action)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    int accepted = 0;

    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return 0;

    for (unsigned int i = 0; i < count; ++i)
    {
        const auto name = windowName (display, children[i]);

        if (! name.empty() && (wanted.empty() || name == wanted) && action (children[i], name))
            ++accepted;
    }

    if (children != nullptr)
        XFree (children);

    return accepted;
}

void sendDeleteWindow (Display* display, Window window)
{
    XEvent event;
    std::memset (&event, 0, sizeof (event));
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
}

Display* openDisplayBefore (Clock::time_point deadline)
{
    for (;;)
    {
        if (auto* display = XOpenDisplay (nullptr))
            return display;

        if (Clock::now() >= deadline)
            return nullptr;

        std::this_thread::sleep_for (kPollInterval);
    }
}

int run (Display* display, const std::string& command, int argc, char** argv)
{
    if (command == "wait-display" && argc == 3)
    {
        for (const auto* atom : kWindowManagerAtoms)
            XInternAtom (display, atom, False);

        XSync (display, False);
        return kExitDone;
    }

    if (command == "list" && argc == 2)
    {
        forEachWindow (display, {},
                       [display] (Window window, const std::string& name)
                       {
                           std::printf ("0x%lx\t%s%s\n", (unsigned long) window, name.c_str(),
                                        isMapped (display, window) ? "" : "\t(unmapped)");
                           return true;
                       });
        return kExitDone;
    }

    if (command == "wait" && argc == 4)
    {
        const auto deadline = deadlineAfter (argv[3]);

        for (;;)
        {
            const auto mapped = forEachWindow (
                display, argv[2], [display] (Window window, const std::string&) { return isMapped (display, window); });

            if (mapped > 0)
                return kExitDone;

            if (Clock::now() >= deadline)
                return kExitNotFound;

            std::this_thread::sleep_for (kPollInterval);
        }
    }

    if (command == "close" && argc == 3)
    {
        const auto closed = forEachWindow (display, argv[2],
                                           [display] (Window window, const std::string&)
                                           {
                                               sendDeleteWindow (display, window);
                                               return true;
                                           });
        XSync (display, False);
        return closed > 0 ? kExitDone : kExitNotFound;
    }

    return kExitUsage;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
        return kExitUsage;

    const std::string command = argv[1];
    const auto deadline = command == "wait-display" && argc == 3 ? deadlineAfter (argv[2]) : Clock::now();
    auto* display = openDisplayBefore (deadline);

    if (display == nullptr)
    {
        std::fprintf (stderr, "x11window: cannot open display \"%s\"\n", XDisplayName (nullptr));
        return kExitNoDisplay;
    }

    XSetErrorHandler (ignoreErrors);
    const auto result = run (display, command, argc, argv);
    XCloseDisplay (display);
    return result;
}
