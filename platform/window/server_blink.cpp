#include "platform/window/server_blink.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xpresent.h>

#include <algorithm>
#include <cmath>

namespace lumo {
namespace {

// How far ahead presentations are queued, and how long before the end of
// the queue it is topped up.
constexpr std::int64_t kQueueUs = 4'000'000;
constexpr std::int64_t kTopUpMarginUs = 1'000'000;
// The frames between the two counts the interval is learnt from.
constexpr std::uint64_t kLearningFrames = 30;
// A count is asked for again this often, to follow the display's clock.
constexpr std::int64_t kRecountUs = 10'000'000;
// A count whose time is this far from our own clock comes from another
// machine's clock (a remote display): the edges could not be placed.
constexpr std::int64_t kClockSlackUs = 250'000;

// An error on the blink's own connection (a request the server would not
// take) ends the blink, not the program, as Xlib's default handler would;
// errors of other connections go on to the handler that was there.
::Display* blink_connection = nullptr;
bool blink_connection_failed = false;
XErrorHandler earlier_blink_error_handler = nullptr;

int on_blink_error(::Display* display, XErrorEvent* error) {
  if (display == blink_connection) {
    blink_connection_failed = true;
    return 0;
  }
  return earlier_blink_error_handler != nullptr ? earlier_blink_error_handler(display, error) : 0;
}

}  // namespace

std::uint64_t FrameClock::msc_at(std::int64_t us) const {
  const long long at = static_cast<long long>(msc) + std::llround(static_cast<double>(us - ust) / interval_us);
  return at <= 0 ? 0 : static_cast<std::uint64_t>(at);
}

std::vector<PhaseEdge> phase_edges(const FrameClock& clock, std::int64_t from_us, std::int64_t until_us) {
  std::vector<PhaseEdge> edges;
  for (std::int64_t at = next_vga_phase_change_us(from_us); at <= until_us; at = next_vga_phase_change_us(at)) {
    const PhaseEdge edge{at, clock.msc_at(at), vga_phase_at(at)};
    if (!edges.empty() && edges.back().msc == edge.msc) {
      edges.back() = edge;
    } else {
      edges.push_back(edge);
    }
  }
  return edges;
}

struct ServerBlink::X {
  ::Display* display = nullptr;
  Window window = 0;   // SDL's
  Window counter = 0;  // an unmapped child the frame counts are asked of
  int visual_depth = 0;
  Visual* visual = nullptr;
  int present_opcode = 0;
  GC gc = nullptr;
  ~X() {
    if (display == nullptr) return;
    if (gc != nullptr) XFreeGC(display, gc);
    if (counter != 0) XDestroyWindow(display, counter);
    XSync(display, False);  // errors of the last requests still come to on_blink_error
    if (blink_connection == display) {
      XSetErrorHandler(earlier_blink_error_handler);
      blink_connection = nullptr;
    }
    XCloseDisplay(display);
  }
};

std::unique_ptr<ServerBlink> ServerBlink::open(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    return nullptr;
  auto x = std::make_unique<X>();
  x->display = XOpenDisplay(DisplayString(info.info.x11.display));
  if (x->display == nullptr) return nullptr;
  blink_connection = x->display;
  blink_connection_failed = false;
  earlier_blink_error_handler = XSetErrorHandler(on_blink_error);
  x->window = info.info.x11.window;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XPresentQueryExtension(x->display, &x->present_opcode, &event_base, &error_base) ||
      XPresentQueryVersion(x->display, &major, &minor) == 0)
    return nullptr;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(x->display, x->window, &attributes) == 0) return nullptr;
  // SDL's visual: its pixel values are the child's too (same visual and colour map).
  if (attributes.visual == nullptr ||
      (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor))
    return nullptr;
  int formats_count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(x->display, &formats_count);
  bool thirty_two = false;
  for (int i = 0; i < formats_count; ++i)
    thirty_two = thirty_two || (formats[i].depth == attributes.depth && formats[i].bits_per_pixel == 32);
  if (formats != nullptr) XFree(formats);
  if (!thirty_two) return nullptr;
  x->visual = attributes.visual;
  x->visual_depth = attributes.depth;
  XSetWindowAttributes none{};
  none.background_pixmap = None;
  x->counter = XCreateWindow(x->display, x->window, 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWBackPixmap, &none);
  XGCValues quiet{};
  quiet.graphics_exposures = False;  // no NoExpose event for every copy
  x->gc = XCreateGC(x->display, x->counter, GCGraphicsExposures, &quiet);
  XPresentSelectInput(x->display, x->counter, PresentCompleteNotifyMask);
  return std::unique_ptr<ServerBlink>(new ServerBlink(std::move(x)));
}

ServerBlink::ServerBlink(std::unique_ptr<X> x) : x_(std::move(x)) {}

ServerBlink::~ServerBlink() { stop(); }

void ServerBlink::ask_frame(std::uint64_t target_msc, std::int64_t now_us) {
  XPresentNotifyMSC(x_->display, x_->counter, ++serial_, target_msc, 0, 0);
  XFlush(x_->display);
  asked_ = true;
  asked_us_ = now_us;
}

void ServerBlink::take_answers(std::int64_t now_us) {
  // Reads without waiting: the connection's socket is nobody's to poll.
  while (XEventsQueued(x_->display, QueuedAfterReading) > 0) {
    XEvent event;
    XNextEvent(x_->display, &event);
    if (event.type != GenericEvent || event.xcookie.extension != x_->present_opcode) continue;
    if (XGetEventData(x_->display, &event.xcookie) == 0) continue;
    const auto* count = static_cast<const XPresentCompleteNotifyEvent*>(event.xcookie.data);
    if (event.xcookie.evtype == PresentCompleteNotify && count->kind == PresentCompleteKindNotifyMSC) {
      asked_ = false;
      const auto ust = static_cast<std::int64_t>(count->ust);
      if (ust < asked_us_ - kClockSlackUs || ust > now_us + kClockSlackUs) {
        refused_ = true;
      } else {
        if (have_sample_ && count->msc > clock_.msc && ust - clock_.ust >= 100'000) {
          clock_.interval_us = static_cast<double>(ust - clock_.ust) / static_cast<double>(count->msc - clock_.msc);
          // From 20 to 300 frames a second, or the counts make no sense.
          if (clock_.interval_us < 3'333 || clock_.interval_us > 50'000) refused_ = true;
          clock_known_ = !refused_;
        }
        clock_.msc = count->msc;
        clock_.ust = ust;
        have_sample_ = true;
      }
    }
    XFreeEventData(x_->display, &event.xcookie);
  }
}

bool ServerBlink::ready(std::int64_t now_us) {
  if (refused_) return false;
  take_answers(now_us);
  if (blink_connection_failed) {
    refused_ = true;
    stop();
  }
  if (refused_) return false;
  if (!asked_) {
    if (have_sample_ && !clock_known_) {
      ask_frame(clock_.msc + kLearningFrames, now_us);
    } else if (!have_sample_ || now_us - clock_.ust >= kRecountUs) {
      ask_frame(0, now_us);  // the count at the next frame
    }
  }
  return clock_known_;
}

void ServerBlink::start(const BlinkPictures& pictures, std::int64_t now_us) {
  stop();
  if (!clock_known_ || pictures.w <= 0 || pictures.h <= 0) return;
  const auto w = static_cast<unsigned>(pictures.w);
  const auto h = static_cast<unsigned>(pictures.h);
  XSetWindowAttributes none{};
  none.background_pixmap = None;  // shows what the window holds until the first presentation
  child_ = XCreateWindow(x_->display, x_->window, pictures.x, pictures.y, w, h, 0, CopyFromParent, InputOutput,
                         CopyFromParent, CWBackPixmap, &none);
  XMapWindow(x_->display, child_);
  child_w_ = w;
  child_h_ = h;
  for (std::size_t i = 0; i < pixmaps_.size(); ++i) {
    const std::vector<std::uint32_t>& pixels = pictures.phases[i];
    if (pixels.size() != static_cast<std::size_t>(w) * h) continue;
    // A phase that looks as an earlier one shares its pixmap.
    const auto same = std::find_if(pictures.phases.begin(), pictures.phases.begin() + static_cast<long>(i),
                                   [&](const std::vector<std::uint32_t>& earlier) { return earlier == pixels; });
    if (same != pictures.phases.begin() + static_cast<long>(i)) {
      pixmaps_[i] = pixmaps_[static_cast<std::size_t>(same - pictures.phases.begin())];
      continue;
    }
    pixmaps_[i] = XCreatePixmap(x_->display, child_, w, h, static_cast<unsigned>(x_->visual_depth));
    XImage* image = XCreateImage(x_->display, x_->visual, static_cast<unsigned>(x_->visual_depth), ZPixmap, 0,
                                 reinterpret_cast<char*>(const_cast<std::uint32_t*>(pixels.data())), w, h, 32,
                                 static_cast<int>(w * 4));
    if (image == nullptr) continue;
    XPutImage(x_->display, pixmaps_[i], x_->gc, image, 0, 0, 0, 0, w, h);
    image->data = nullptr;  // ours, not the image's to free
    XDestroyImage(image);
  }
  queued_until_us_ = now_us;
  queue(now_us, now_us + kQueueUs);
}

void ServerBlink::queue(std::int64_t from_us, std::int64_t until_us) {
  for (const PhaseEdge& edge : phase_edges(clock_, from_us, until_us)) {
    const unsigned long pixmap = pixmaps_[static_cast<std::size_t>(phase_index(edge.phase))];
    if (pixmap == 0) continue;
    XPresentPixmap(x_->display, child_, pixmap, ++serial_, None, None, 0, 0, None, None, None, PresentOptionNone,
                   edge.msc, 0, 0, nullptr, 0);
  }
  queued_until_us_ = until_us;
  XFlush(x_->display);
}

std::int64_t ServerBlink::top_up_due_us() const { return queued_until_us_ - kTopUpMarginUs; }

void ServerBlink::top_up(std::int64_t now_us) {
  if (!running() || now_us < top_up_due_us()) return;
  if (!ready(now_us)) {  // follows the display's clock
    stop();
    return;
  }
  queue(queued_until_us_, now_us + kQueueUs);
}

void ServerBlink::refresh(std::int64_t now_us) {
  if (!running()) return;
  const unsigned long pixmap = pixmaps_[static_cast<std::size_t>(phase_index(vga_phase_at(now_us)))];
  if (pixmap == 0) return;
  XCopyArea(x_->display, pixmap, child_, x_->gc, 0, 0, child_w_, child_h_, 0, 0);
  XFlush(x_->display);
}

void ServerBlink::stop() {
  if (!running()) return;
  XDestroyWindow(x_->display, child_);  // and with it what is still queued
  child_ = 0;
  for (auto pixmap = pixmaps_.begin(); pixmap != pixmaps_.end(); ++pixmap) {
    if (*pixmap != 0 && std::find(pixmaps_.begin(), pixmap, *pixmap) == pixmap) XFreePixmap(x_->display, *pixmap);
  }
  pixmaps_.fill(0);
  // SDL draws on its own connection: the child must be gone first.
  XSync(x_->display, False);
}

}  // namespace lumo
