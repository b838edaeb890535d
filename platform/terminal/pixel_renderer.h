#pragma once
// The display as the VGA picture in a terminal that draws pixels: kitty
// graphics or sixel over the 80x25 cell area the text renderer would use.
// Keeps what the terminal shows and sends only the cells that look
// different, as a few rectangles of the picture placed at their cells; rows
// that only moved (a text window scrolling) are moved by the terminal's own
// scroll region. In kitty the phase edges cost the program nothing:
// kitty runs the looks of the cells that change with the phase as
// animations of its own. In sixel the terminal's own cursor, a blinking
// underline in the cell's colour, stands in for the VGA's; only blinking
// cells are sent at their edges. Pure: the host writes the bytes.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/terminal/pixel_image.h"
#include "platform/terminal/pixel_mode.h"
#include "platform/unchanged_frame.h"
#include "platform/vga_picture.h"

namespace lumo {

class PixelRenderer {
 public:
  // mode: kitty or sixel; cell: the terminal's cell in pixels.
  PixelRenderer(PixelMode mode, CellPixels cell);

  PixelMode mode() const { return mode_; }
  CellPixels cell() const { return cell_; }
  // The terminal's size in cells: the screen is centred in it, as the text
  // renderer centres it.
  void set_terminal_size(int cols, int rows);
  // What the terminal shows is unknown: the next frame clears and sends all.
  void invalidate();

  // The bytes that bring the terminal up to the display as it shows at
  // now_us (platform/blink_schedule.h) and after; empty when it already
  // shows that.
  std::string frame(const Display& display, std::int64_t now_us, Attention attention);
  // The bytes that take the pictures away (kitty deletes its images; sixel
  // pixels go with the cells the text renderer writes over them) and give
  // the terminal's cursor its own shape and colour back.
  std::string removal();
  // Whether frame() has set the terminal cursor's shape or colour (a way
  // out must undo it: exit_guard::kCursorRestore).
  bool cursor_styled() const { return cursor_.styled; }
  // Whether kitty runs the animations (else the phase edges are sent).
  void set_kitty_animation(bool on);
  bool kitty_animation() const { return kitty_animation_; }

  // The changed cells between what was sent and the picture now, as
  // rectangles: one per run of rows whose changed columns overlap.
  static std::vector<CellRect> changed_rects(const std::vector<std::uint8_t>& before,
                                             const std::vector<std::uint8_t>& after, int cell_width, PixelRect within);
  // Whether the cursor's underline shows on its cell (its colours differ
  // and the glyph leaves its rows free).
  static bool cursor_shows(const Display& display);

  // Which blink counters a look follows.
  struct Follows {
    bool cursor = false;
    bool blink = false;
    bool operator==(const Follows&) const = default;
  };
  // The edges the host must present at, for what changes with them and
  // the terminal does not blink itself: in kitty none (unless it ignores
  // animations), in sixel the blinking cells'.
  Follows edges_sent(const Display& display) const;

  // Kitty's animations: the frames of one loop that starts at now_us, each
  // a look (the cursor's phase in bit 0, lit at 0; the blinking cells' in
  // bit 1) and how long it stands. A loop is 1.6 s or 3.2 s, a whole number of
  // milliseconds of the VGA's edges, so it keeps the card's phase.
  struct AnimationFrame {
    int look = 0;
    int gap_ms = 0;
  };
  static std::vector<AnimationFrame> animation_frames(Follows follows, std::int64_t now_us);

 private:
  struct Placed {
    std::uint32_t id = 0;
    CellRect cells;
  };
  // More images than this lying on top of each other: the whole screen is
  // sent again over them, and they go.
  static constexpr std::size_t kMaxKittyImages = 48;

  // Rows of the screen moved by the terminal: a scroll region of whole rows.
  struct Scroll {
    int top = 0;
    int rows = 0;
    int by = 0;  // rows the content moves up (down when negative)
  };
  // The still picture's changes: all of it, or the changed cells.
  void send_changes(std::string& out, bool whole, PixelRect changed);
  void send_rect(std::string& out, CellRect rect);
  // rect's image as sixel, or as kitty's payload; a cell's comes from the
  // cache when it was sent looking so before.
  std::string encoded(CellRect rect);
  // The scroll of the longest run of rows that only moved, when it leaves
  // fewer cells to send than rects (the changed cells, within changed).
  std::optional<Scroll> worthwhile_scroll(const std::vector<CellRect>& rects, PixelRect changed) const;
  // The rows a scroll brings into its region, whole.
  static CellRect brought_rows(const Scroll& scroll);
  // What the terminal shows after scroll: sent_ with the region's rows
  // moved; the rows it brings in are left as they were (they are sent).
  std::vector<std::uint8_t> scrolled(const Scroll& scroll) const;
  // Kitty moves the images wholly inside a scroll region (clipped at its
  // edges) and leaves the others: whether after that every cell of the
  // region's moved rows shows a moved image, so the rows look moved.
  bool kitty_scrolls_cleanly(const Scroll& scroll) const;
  // Scrolls the terminal's rows and sends what is still unlike the picture.
  void send_scrolled(std::string& out, const Scroll& scroll, PixelRect changed);
  // What still differs within changed, cut at the region's edges.
  void send_changes_around(std::string& out, PixelRect changed, const Scroll& scroll);

  // Kitty: the cells whose look changes with the phase, each group an
  // animated image over the still picture (a layer above it), its frames
  // their looks.
  struct Animation {
    std::uint32_t id = 0;
    CellRect cells;
    Follows follows;
    std::array<IndexedImage, 4> looks;  // scaled, by look; those it follows
    bool same_as(const Animation& other) const;
  };
  // The animations the display needs now.
  std::vector<Animation> wanted_animations(const Display& display, Attention attention);
  // Replaces the animations that differ from wanted ones; new ones start in
  // the phase of now_us.
  void update_animations(std::string& out, const Display& display, std::int64_t now_us, Attention attention);
  void send_animation(std::string& out, Animation& animation, std::int64_t now_us);
  // Kitty moves images inside a scroll region: the animations there go first.
  void delete_animations_within(std::string& out, int top, int rows);
  // The phase the still picture is drawn in.
  VgaPhase still_phase(std::int64_t now_us, Attention attention) const;

  // Sixel: an image is a graphic in xterm's record, from which it draws a
  // cell again (the cursor's off phase, a cell the cursor leaves) or the
  // whole window (exposed, or at a new cursor colour). The record holds 16;
  // a new one past that takes the place of the one starting highest on the
  // screen (the first such in xterm's order of slots, which graphics held
  // before make unknown: of several on that row, all are taken as maybe
  // gone), so the lower ones stay longest. The cursor's
  // cell is sent again when the graphics it was drawn with went, the whole
  // screen after a new cursor colour when any went.
  void record_sixel(int row, CellRect cells, std::uint32_t id);
  // A scroll region's scroll, as xterm's record takes it.
  void record_scroll(const Scroll& scroll);
  // xterm frees the graphics of its record only at a full reset, which
  // would clear the reader's normal screen too; but a scroll region's
  // scroll moves every graphic of the screen's buffer. Before the whole
  // picture goes out, scrolls of a region of two rows by twice the
  // screen's rows lift all of them above the top (an earlier magview's
  // too, unknown to the model), where they are the first a new one takes
  // the place of: the record then holds the picture and what follows it,
  // not images it covers.
  void lift_record(std::string& out);
  bool cell_recorded(int row, int col) const;
  bool record_complete() const;
  // A sixel image that reaches the terminal's last row is sent as strips
  // of six pixel rows each ending the image, so that no band follows one
  // on that row (xterm scrolls the screen at such a band's end).
  void send_sixel_last_row(std::string& out, CellRect row);
  // The terminal's cursor where the VGA's shows (sixel), in its colour.
  void place_cursor(std::string& out, const Display& display, bool images_sent);
  std::optional<Rgb> cursor_colour(const Display& display) const;
  void hide_cursor(std::string& out);

  PixelMode mode_ = PixelMode::sixel;
  CellPixels cell_;
  int origin_row_ = 0;
  int origin_col_ = 0;
  int terminal_rows_ = Display::kRows;
  VgaPicture picture_;
  std::vector<std::uint8_t> sent_;       // the picture's pixels as the terminal shows them
  std::array<Rgb, 256> sent_palette_{};  // and the colours they were sent in
  bool sent_valid_ = false;
  // Whether the display, the phase and the attention are those of the last
  // frame that sent nothing: then the next sends nothing either.
  UnchangedFrame unchanged_;
  std::vector<Placed> placed_;  // kitty's images, lowest first
  bool kitty_animation_ = true;
  std::vector<Animation> animations_;
  VgaPicture phase_picture_;  // the display in another phase, for the looks
  // What the animations were last worked out for.
  struct AnimationKey {
    int cursor_row = 0;
    int cursor_col = 0;
    bool focused = true;
    bool operator==(const AnimationKey&) const = default;
  };
  std::optional<AnimationKey> animation_key_;
  // The last few cells sent alone, encoded: a phase edge (the cursor, a
  // blinking cell) sends each of its two looks again and again.
  struct CachedCell {
    CellRect rect;
    std::array<std::uint8_t, 9 * VgaPicture::kCellHeight> pixels{};
    std::string encoded;
  };
  std::array<CachedCell, 4> cell_cache_{};
  std::size_t cell_cache_next_ = 0;
  std::uint32_t next_id_ = 1;
  // xterm's record of sixel graphics, by slot: id and the row it starts on.
  static constexpr std::size_t kXtermGraphics = 16;
  struct RecordedSixel {
    std::uint32_t id = 0;
    int row = 0;
    CellRect cells;          // where the record has it
    bool displaced = false;  // not where its pixels are, or maybe gone
  };
  std::vector<RecordedSixel> recorded_;
  // Each cell's graphics, by id: the first and last of those last sent over it.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> cell_graphics_;
  // The terminal's cursor as sent.
  struct TerminalCursor {
    bool shown = false;
    bool styled = false;  // DECSCUSR sent
    std::optional<Rgb> colour;
    int row = -1;
    int col = -1;
  };
  TerminalCursor cursor_;
  bool was_focused_ = true;
};

}  // namespace lumo
