// A small X11 helper for the standalone smoke test: it waits for the display, finds top-level
// windows by name, reads the colours a window shows and asks one to close the way a window
// manager does, with a WM_DELETE_WINDOW message.
//
//   x11window wait-display SECONDS   exit 0 once the display ($DISPLAY) accepts a connection, after
//                                    creating the window-manager protocol atoms (see below)
//   x11window list                   print "id<TAB>name" of every named top-level window
//   x11window wait NAME SECONDS      exit 0 once a mapped top-level window named NAME exists
//   x11window close NAME             send WM_DELETE_WINDOW to every top-level window named NAME
//   x11window expect NAME SECONDS FRAME WIDTHxHEIGHT X,Y=RRGGBB...
//                                    exit 0 once the mapped window named NAME shows every listed
//                                    colour at its point in one reading; on a timeout, print the
//                                    colours of the last reading. The points are in the
//                                    coordinates of a WIDTHxHEIGHT design that the window's content
//                                    shows scaled: the content sits FRAME px inside the window's
//                                    left, right and bottom edges, keeps the design's aspect ratio
//                                    and ends at the bottom (a title bar or bar above it may take
//                                    any height)
//   x11window dump NAME FILE         write what the window named NAME shows as a binary PPM image
//
// Exit codes: 0 done, 1 no such window (or timed out, or the colours differ), 2 usage error,
// 3 no display.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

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
constexpr const char* kWindowManagerAtoms[] = { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING" };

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

/** A point of a window's content and the colour expected there, 0xRRGGBB. */
struct ColourProbe
{
    int x = 0, y = 0;
    std::uint32_t rgb = 0;
};

/** Parses "X,Y=RRGGBB"; false when the text is not of that form. */
bool parseProbe (const char* text, ColourProbe& probe)
{
    unsigned int rgb = 0;
    int used = 0;

    if (std::sscanf (text, "%d,%d=%6x%n", &probe.x, &probe.y, &rgb, &used) != 3 || text[used] != '\0')
        return false;

    probe.rgb = rgb;
    return true;
}

/** One channel of a pixel, scaled to 8 bits, from the visual's mask for it. */
std::uint32_t channel (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;

    int shift = 0;

    while (((mask >> shift) & 1UL) == 0)
        ++shift;

    const auto maximum = mask >> shift;
    return (std::uint32_t) (((pixel & mask) >> shift) * 255UL / maximum);
}

/** What a mapped window shows, as 0xRRGGBB values row by row; empty when it cannot be read. */
struct WindowPixels
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;

    std::uint32_t at (int x, int y) const { return rgb[(size_t) y * (size_t) width + (size_t) x]; }
    bool contains (int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

WindowPixels readWindow (Display* display, Window window)
{
    WindowPixels pixels;
    XWindowAttributes attributes;

    if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable ||
        attributes.visual == nullptr)
        return pixels;

    auto* image = XGetImage (display, window, 0, 0, (unsigned int) attributes.width, (unsigned int) attributes.height,
                             AllPlanes, ZPixmap);

    if (image == nullptr)
        return pixels;

    const auto* visual = attributes.visual;
    pixels.width = attributes.width;
    pixels.height = attributes.height;
    pixels.rgb.reserve ((size_t) pixels.width * (size_t) pixels.height);

    for (int y = 0; y < pixels.height; ++y)
    {
        for (int x = 0; x < pixels.width; ++x)
        {
            const auto pixel = XGetPixel (image, x, y);
            pixels.rgb.push_back (channel (pixel, visual->red_mask) << 16 | channel (pixel, visual->green_mask) << 8 |
                                  channel (pixel, visual->blue_mask));
        }
    }

    XDestroyImage (image);
    return pixels;
}

/** The first mapped top-level window named name, or None. */
Window findMappedWindow (Display* display, const std::string& name)
{
    Window found = None;
    forEachWindow (display, name,
                   [display, &found] (Window window, const std::string&)
                   {
                       if (found != None || ! isMapped (display, window))
                           return false;

                       found = window;
                       return true;
                   });
    return found;
}

/** The design's points in window coordinates: the content is as wide as the window less the
    frame on both sides, as high as the design's aspect ratio makes it, and ends frame px above
    the window's bottom edge. */
std::vector<ColourProbe> placeProbes (const WindowPixels& pixels, int frame, int designWidth, int designHeight,
                                      const std::vector<ColourProbe>& designProbes)
{
    const double scale = (double) (pixels.width - 2 * frame) / (double) designWidth;
    const double top = (double) (pixels.height - frame) - scale * (double) designHeight;
    std::vector<ColourProbe> placed;

    for (auto probe : designProbes)
    {
        probe.x = frame + (int) (probe.x * scale);
        probe.y = (int) (top + probe.y * scale);
        placed.push_back (probe);
    }

    return placed;
}

/** Prints each probe with the colour the reading shows there. */
void printProbes (const WindowPixels& pixels, const std::vector<ColourProbe>& probes)
{
    for (const auto& probe : probes)
    {
        if (pixels.contains (probe.x, probe.y))
            std::fprintf (stderr, "  %d,%d: expected %06x, shows %06x\n", probe.x, probe.y, (unsigned int) probe.rgb,
                          (unsigned int) pixels.at (probe.x, probe.y));
        else
            std::fprintf (stderr, "  %d,%d: expected %06x, outside the %dx%d window\n", probe.x, probe.y,
                          (unsigned int) probe.rgb, pixels.width, pixels.height);
    }
}

bool showsAll (const WindowPixels& pixels, const std::vector<ColourProbe>& probes)
{
    for (const auto& probe : probes)
        if (! pixels.contains (probe.x, probe.y) || pixels.at (probe.x, probe.y) != probe.rgb)
            return false;

    return true;
}

bool writePpm (const WindowPixels& pixels, const char* path)
{
    auto* file = std::fopen (path, "wb");

    if (file == nullptr)
        return false;

    std::fprintf (file, "P6\n%d %d\n255\n", pixels.width, pixels.height);

    for (const auto rgb : pixels.rgb)
    {
        const unsigned char bytes[] = { (unsigned char) (rgb >> 16), (unsigned char) (rgb >> 8), (unsigned char) rgb };
        std::fwrite (bytes, 1, sizeof (bytes), file);
    }

    return std::fclose (file) == 0;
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

    if (command == "expect" && argc >= 7)
    {
        const auto deadline = deadlineAfter (argv[3]);
        const int frame = std::atoi (argv[4]);
        int designWidth = 0, designHeight = 0;
        std::vector<ColourProbe> designProbes;

        if (std::sscanf (argv[5], "%dx%d", &designWidth, &designHeight) != 2 || designWidth <= 0 || designHeight <= 0 ||
            frame < 0)
            return kExitUsage;

        for (int i = 6; i < argc; ++i)
        {
            ColourProbe probe;

            if (! parseProbe (argv[i], probe))
                return kExitUsage;

            designProbes.push_back (probe);
        }

        // A window that has just been mapped may not have painted yet, so the reading is repeated.
        WindowPixels last;
        std::vector<ColourProbe> probes;

        for (;;)
        {
            if (const auto window = findMappedWindow (display, argv[2]); window != None)
            {
                last = readWindow (display, window);
                probes = placeProbes (last, frame, designWidth, designHeight, designProbes);

                if (! last.rgb.empty() && showsAll (last, probes))
                    return kExitDone;
            }

            if (Clock::now() >= deadline)
            {
                if (last.rgb.empty())
                    std::fprintf (stderr, "x11window: cannot read \"%s\" (a window must lie wholly on the screen)\n",
                                  argv[2]);
                else
                    std::fprintf (stderr, "x11window: \"%s\" does not show the expected colours\n", argv[2]);

                printProbes (last, probes);
                return kExitNotFound;
            }

            std::this_thread::sleep_for (kPollInterval);
        }
    }

    if (command == "dump" && argc == 4)
    {
        const auto window = findMappedWindow (display, argv[2]);

        if (window == None)
            return kExitNotFound;

        const auto pixels = readWindow (display, window);
        return ! pixels.rgb.empty() && writePpm (pixels, argv[3]) ? kExitDone : kExitNotFound;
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
