/*
 * Answers questions about windows by two routes: name search, geometry and keys run xdotool on the
 * display and read what it prints, while titles, classes and the manager check open an Xlib
 * connection that lasts for one call. Nothing is remembered between calls, so the waits see the
 * server's present state each time they ask. An id found by name is the string the later calls
 * take.
 */
#include "tests/support/x_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <map>
#include <sstream>

namespace test {

namespace {

// A connection of the test's own to the display, closed with it.
class Connection {
 public:
  // XOpenDisplay gives null when it cannot connect, so users test get() before any Xlib call.
  explicit Connection(const VirtualDisplay& display) : x_(XOpenDisplay(display.Name().c_str())) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    if (x_ != nullptr) XCloseDisplay(x_);
  }
  Display* get() const { return x_; }

 private:
  Display* x_;
};

}  // namespace

// The name stands between single quotes in the command, so it must hold none itself. Of several
// matches the first printed is taken, and no output leaves the id empty.
std::string WindowNamed(const VirtualDisplay& display, const std::string& name, bool shownOnly) {
  std::istringstream ids(display.Run(std::string("xdotool search ") +
                                     (shownOnly ? "--onlyvisible " : "") + "--name '" + name +
                                     "'"));
  std::string id;
  ids >> id;
  return id;
}

::testing::AssertionResult WaitForWindow(const VirtualDisplay& display, std::string& id,
                                         std::chrono::milliseconds bound, const std::string& name) {
  return WaitFor("a shown window named '" + name + "'", bound, [&] {
    id = WindowNamed(display, name);
    return !id.empty();
  });
}

// Only direct children of the root are compared: a window that a manager has put inside a frame is
// one level deeper and is not reached.
unsigned long TopWindowTitled(const VirtualDisplay& display, const std::string& title) {
  const Connection x(display);
  if (x.get() == nullptr) return 0;
  unsigned long found = 0;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(x.get(), DefaultRootWindow(x.get()), &root, &parent, &children, &count) != 0) {
    for (unsigned int i = 0; i < count && found == 0; ++i) {
      XTextProperty text{};
      if (XGetWMName(x.get(), children[i], &text) != 0 && text.value != nullptr) {
        if (reinterpret_cast<const char*>(text.value) == title) found = children[i];
        XFree(text.value);
      }
    }
    if (children != nullptr) XFree(children);
  }
  return found;
}

std::pair<std::string, std::string> WindowClass(const VirtualDisplay& display,
                                                const std::string& id) {
  std::pair<std::string, std::string> found;
  const Connection x(display);
  if (x.get() == nullptr) return found;
  XClassHint hint{};
  // The id must be a decimal number, since stoul throws on an empty string.
  if (XGetClassHint(x.get(), static_cast<Window>(std::stoul(id)), &hint) != 0) {
    found = {hint.res_name != nullptr ? hint.res_name : "",
             hint.res_class != nullptr ? hint.res_class : ""};
    // Xlib allocated both names; they are freed only after the pair has copied them.
    if (hint.res_name != nullptr) XFree(hint.res_name);
    if (hint.res_class != nullptr) XFree(hint.res_class);
  }
  return found;
}

std::string WindowGeometry::Text() const {
  return std::to_string(width) + "x" + std::to_string(height) + " at " + std::to_string(x) + "," +
         std::to_string(y);
}

WindowGeometry GeometryOf(const VirtualDisplay& display, const std::string& id) {
  std::istringstream shell(display.Run("xdotool getwindowgeometry --shell " + id));
  std::map<std::string, int> at;
  for (std::string line; std::getline(shell, line);) {
    const auto eq = line.find('=');
    // A line such as WIDTH=640 becomes at["WIDTH"] = 640; one without a value is passed over, as
    // stoi would throw on it.
    if (eq != std::string::npos && eq + 1 < line.size()) {
      at[line.substr(0, eq)] = std::stoi(line.substr(eq + 1));
    }
  }
  // Tested before the lookups below, because operator[] would turn a missing key into 0 instead of
  // the -1 that means no window.
  if (at.count("WIDTH") == 0) return {};
  return {at["X"], at["Y"], at["WIDTH"], at["HEIGHT"]};
}

::testing::AssertionResult WaitForSize(const VirtualDisplay& display, const std::string& id,
                                       int width, int height, std::chrono::milliseconds bound) {
  return WaitFor("window " + id + " at " + std::to_string(width) + "x" + std::to_string(height),
                 bound, [&](std::string& saw) {
                   const WindowGeometry g = GeometryOf(display, id);
                   saw = g.Text();
                   return g.width == width && g.height == height;
                 });
}

// The keys go in unquoted, so that their spaces part them into separate xdotool arguments.
void Key(const VirtualDisplay& display, const std::string& id, const std::string& keys) {
  display.Run("xdotool key --window " + id + " " + keys);
}

bool ManagerRuns(const VirtualDisplay& display) {
  const Connection x(display);
  if (x.get() == nullptr) return false;
  bool runs = false;
  // True asks for the atom only if it exists already: None means no client has ever named it on
  // this server.
  const Atom check = XInternAtom(x.get(), "_NET_SUPPORTING_WM_CHECK", True);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  if (check != None &&
      XGetWindowProperty(x.get(), DefaultRootWindow(x.get()), check, 0, 1, False, XA_WINDOW, &type,
                         &format, &count, &left, &data) == Success) {
    // A property that is absent or of another type still returns Success, but with a count of 0.
    runs = count == 1;
  }
  if (data != nullptr) XFree(data);
  return runs;
}

}  // namespace test
