// The three songs. A pattern is four bars of 16 rows, one chord a bar.
#include <string_view>
#include <vector>

#include "issue/tools/music.h"

namespace lumo::issue {
namespace {

constexpr int kBarRows = 16;
constexpr int kBars = 4;
constexpr std::uint8_t kSetSpeed = 1;  // command A

// Channels, the same in all three songs.
enum Channel : int { kChBass = 0, kChKick, kChSnare, kChHat, kChPad1, kChPad2, kChLead, kChArp };
const std::vector<int> kPans = {0, 8, 9, 1, 2, 10, 11, 3};  // left and right sides, spread

int third(const Chord& chord) { return chord.root + (chord.minor ? 3 : 4); }
int fifth(const Chord& chord) { return chord.root + 7; }

// A drum line: 'x' loud, 'o' soft, '.' nothing; one character a row.
void drum_bar(S3mPattern& pattern, int first_row, int channel, std::string_view hits, std::uint8_t instrument,
              std::uint8_t loud, std::uint8_t soft) {
  for (int i = 0; i < kBarRows && i < static_cast<int>(hits.size()); ++i) {
    const char hit = hits[static_cast<std::size_t>(i)];
    if (hit == 'x' || hit == 'o') put_note(pattern, first_row + i, channel, 60, instrument, hit == 'x' ? loud : soft);
  }
}

struct Drums {
  std::string_view kick, snare, hat;
};

void drums(S3mPattern& pattern, const Drums& groove, std::uint8_t hat_volume) {
  for (int bar = 0; bar < kBars; ++bar) {
    const int row = bar * kBarRows;
    drum_bar(pattern, row, kChKick, groove.kick, kKick, 64, 40);
    drum_bar(pattern, row, kChSnare, groove.snare, kSnare, 52, 24);
    drum_bar(pattern, row, kChHat, groove.hat, kHat, hat_volume, static_cast<std::uint8_t>(hat_volume / 2));
  }
}

void pad_chords(S3mPattern& pattern, const std::vector<Chord>& chords, std::uint8_t volume, std::string_view rhythm) {
  for (int bar = 0; bar < kBars; ++bar) {
    const Chord& chord = chords[static_cast<std::size_t>(bar)];
    for (int i = 0; i < kBarRows && i < static_cast<int>(rhythm.size()); ++i) {
      const int row = bar * kBarRows + i;
      if (rhythm[static_cast<std::size_t>(i)] == 'x') {
        put_note(pattern, row, kChPad1, third(chord) + 12, kPad, volume);
        put_note(pattern, row, kChPad2, fifth(chord) + 12, kPad, volume);
      } else if (rhythm[static_cast<std::size_t>(i)] == '^') {
        pattern.at(row, kChPad1).note = kNoteOff;
        pattern.at(row, kChPad2).note = kNoteOff;
      }
    }
  }
}

// A bass line given as offsets from the chord root per row ('.' rests):
// '0' root, '5' fifth, '8' octave, '3' the third, '7' a seventh below the octave.
void bass_line(S3mPattern& pattern, const std::vector<Chord>& chords, std::string_view line, int octave_shift,
               std::uint8_t volume) {
  for (int bar = 0; bar < kBars; ++bar) {
    const Chord& chord = chords[static_cast<std::size_t>(bar)];
    const int root = chord.root - 12 + octave_shift * 12;
    for (int i = 0; i < kBarRows && i < static_cast<int>(line.size()); ++i) {
      int key = 0;
      switch (line[static_cast<std::size_t>(i)]) {
        case '0': key = root; break;
        case '3': key = root + (chord.minor ? 3 : 4); break;
        case '5': key = root + 7; break;
        case '7': key = root + 10; break;
        case '8': key = root + 12; break;
        default: continue;
      }
      put_note(pattern, bar * kBarRows + i, kChBass, key, kBass, volume);
    }
  }
}

// Chord tones on every row: root, third, fifth, octave and back.
void arpeggio(S3mPattern& pattern, const std::vector<Chord>& chords, int octave_shift, std::uint8_t volume) {
  for (int bar = 0; bar < kBars; ++bar) {
    const Chord& chord = chords[static_cast<std::size_t>(bar)];
    const int tones[6] = {chord.root, third(chord), fifth(chord), chord.root + 12, fifth(chord), third(chord)};
    for (int i = 0; i < kBarRows; ++i) {
      put_note(pattern, bar * kBarRows + i, kChArp, tones[i % 6] + 12 * octave_shift, kPluck,
               static_cast<std::uint8_t>(i % 2 == 0 ? volume : volume * 2 / 3));
    }
  }
}

void lead(S3mPattern& pattern, const std::vector<std::string_view>& bars, std::uint8_t volume) {
  for (int bar = 0; bar < kBars && bar < static_cast<int>(bars.size()); ++bar) {
    melody_bar(pattern, bar * kBarRows, kChLead, bars[static_cast<std::size_t>(bar)], kLead, volume);
  }
}

// Scales the volume column of every note: for a song whose voices together
// would clip.
void scale_volumes(S3mSong& song, int percent) {
  for (S3mPattern& pattern : song.patterns) {
    for (auto& row : pattern.rows) {
      for (S3mCell& cell : row) {
        if (cell.volume != kNoVolume) cell.volume = static_cast<std::uint8_t>(cell.volume * percent / 100);
      }
    }
  }
}

S3mSong base_song(const char* title, std::uint8_t speed, std::uint8_t tempo) {
  S3mSong song;
  song.title = title;
  song.speed = speed;
  song.tempo = tempo;
  song.channel_pans = kPans;
  song.samples = instruments();
  return song;
}

}  // namespace

// Slow and cold: pad and arpeggios over a soft beat, A minor.
S3mSong ice_drift() {
  S3mSong song = base_song("Ice Drift - dB Rook/LuMo", 6, 96);
  const std::vector<Chord> verse = {{57, true}, {53, false}, {48, false}, {55, false}};  // Am F C G
  const std::vector<Chord> turn = {{57, true}, {53, false}, {55, false}, {52, true}};    // Am F G Em
  const Drums beat{"x.......x.x.....", "....x.......x...", "..x...x...x...xo"};
  const Drums soft{"x...............", "................", "..o...o...o...o."};

  S3mPattern intro;  // 0: pad and arpeggio alone
  pad_chords(intro, verse, 30, "x...............");
  arpeggio(intro, verse, 0, 22);
  drums(intro, soft, 20);

  S3mPattern groove;  // 1: bass and beat come in
  pad_chords(groove, verse, 28, "x...............");
  arpeggio(groove, verse, 0, 18);
  bass_line(groove, verse, "0.....0.5...0.8.", 0, 48);
  drums(groove, beat, 24);

  S3mPattern theme = groove;  // 2: the tune
  lead(theme, {"E5 . . . . . D5 . C5 . . . B4 . A4 .", "C5 . . . . . A4 . F4 . . . A4 . C5 .",
               "G5 . . . . . E5 . D5 . . . C5 . D5 .", "B4 . . . . . . . D5 . . . G4 . . ."},
       40);

  S3mPattern answer;  // 3: the tune answered over the turn
  pad_chords(answer, turn, 28, "x.......x.......");
  arpeggio(answer, turn, 0, 18);
  bass_line(answer, turn, "0.....0.5...0.8.", 0, 48);
  drums(answer, beat, 24);
  lead(answer, {"A5 . . . G5 . E5 . . . C5 . E5 . . .", "F5 . . . E5 . C5 . . . A4 . C5 . . .",
                "D5 . . . B4 . G4 . . . B4 . D5 . G5 .", "E5 . . . . . . . . . . . ^ . . ."},
       40);

  song.patterns = {intro, groove, theme, answer};
  song.orders = {0, 1, 2, 3, 1, 2, 3, 0};
  return song;
}

// Fast and loud: sixteenth-note bass and a screaming lead, E minor.
S3mSong overdrive() {
  S3mSong song = base_song("Overdrive - dB Rook/LuMo", 3, 140);
  const std::vector<Chord> run = {{52, true}, {48, false}, {50, false}, {47, false}};    // Em C D B
  const std::vector<Chord> lift = {{52, true}, {48, false}, {55, false}, {50, false}};   // Em C G D
  const Drums drive{"x...x...x...x...", "....x.......x...", "xoxoxoxoxoxoxoxo"};
  const Drums fill{"x...x...x...x.x.", "....x...x.xxxxxx", "xoxoxoxoxoxoxoxo"};
  const std::string_view pump = "0808080805850808";

  S3mPattern engine;  // 0: drums and bass
  drums(engine, drive, 26);
  bass_line(engine, run, pump, 0, 50);

  S3mPattern stabs = engine;  // 1: chord stabs
  pad_chords(stabs, run, 30, "x..^..x..^x..^..");

  S3mPattern hook = stabs;  // 2: the hook
  lead(hook, {"E5 . G5 . B5 . . . A5 . G5 . F#5 . E5 .", "E5 . . . G5 . . . C6 . B5 . G5 . . .",
              "F#5 . A5 . D6 . . . C6 . A5 . F#5 . D5 .", "D#5 . F#5 . B5 . . . A5 . F#5 . D#5 . B4 ."},
       42);

  S3mPattern climb;  // 3: the second half
  drums(climb, drive, 26);
  bass_line(climb, lift, pump, 0, 50);
  pad_chords(climb, lift, 30, "x..^..x..^x..^..");
  lead(climb, {"B5 . . . A5 . G5 . F#5 . G5 . A5 . B5 .", "C6 . . . B5 . A5 . G5 . . . E5 . . .",
               "D5 . G5 . B5 . D6 . B5 . G5 . D5 . G5 .", "A5 . . . . . F#5 . D5 . . . ^ . . ."},
       42);

  S3mPattern breakdown;  // 4: a breather
  pad_chords(breakdown, run, 32, "x...............");
  arpeggio(breakdown, run, 1, 20);
  drums(breakdown, {"x...............", "................", "o.o.o.o.o.o.o.o."}, 22);

  S3mPattern roll = engine;  // 5: snare roll into the hook
  drums(roll, fill, 26);
  pad_chords(roll, run, 30, "x..^..x..^x..^..");

  song.patterns = {engine, stabs, hook, climb, breakdown, roll};
  song.orders = {0, 0, 1, 5, 2, 3, 2, 3, 4, 4, 1, 5, 2, 3, 2, 3, 4, 5, 2, 3};
  scale_volumes(song, 80);  // drums, bass and stabs at once would clip
  return song;
}

// Lazy and warm: a swung shuffle with off-beat chords, D major.
S3mSong lazy_sun() {
  S3mSong song = base_song("Lazy Sun - dB Rook/LuMo", 6, 112);
  const std::vector<Chord> verse = {{50, false}, {47, true}, {55, false}, {57, false}};   // D Bm G A
  const std::vector<Chord> bridge = {{50, false}, {54, true}, {55, false}, {57, false}};  // D F#m G A
  const Drums shuffle{"x.......x.o.....", "....x.......x..o", "xoxoxoxoxoxoxoxo"};
  const std::string_view walk = "0...3.5.8...5.3.";

  // Swing: long even rows, short odd rows, set on every row of the hat channel.
  const auto swing = [](S3mPattern& pattern) {
    for (int row = 0; row < kS3mRows; ++row) {
      S3mCell& cell = pattern.at(row, kChHat);
      cell.command = kSetSpeed;
      cell.info = row % 2 == 0 ? 7 : 5;
    }
  };

  S3mPattern porch;  // 0: bass, beat and off-beat chords
  drums(porch, shuffle, 24);
  bass_line(porch, verse, walk, 0, 46);
  pad_chords(porch, verse, 26, "..x^..x^..x^..x^");
  swing(porch);

  S3mPattern tune = porch;  // 1: the melody
  lead(tune, {"F#5 . . . A5 . . . B5 . A5 . F#5 . . .", "D5 . . . F#5 . . . D5 . B4 . . . . .",
              "G5 . . . B5 . . . D6 . B5 . A5 . G5 .", "E5 . . . . . C#5 . E5 . . . A4 . . ."},
       38);

  S3mPattern sunset;  // 2: the bridge
  drums(sunset, shuffle, 24);
  bass_line(sunset, bridge, walk, 0, 46);
  pad_chords(sunset, bridge, 26, "..x^..x^..x^..x^");
  lead(sunset, {"A5 . . . F#5 . D5 . . . F#5 . A5 . . .", "C#6 . . . A5 . F#5 . . . E5 . C#5 . . .",
                "B5 . . . G5 . D5 . . . G5 . B5 . D6 .", "C#6 . . . . . A5 . E5 . . . ^ . . ."},
       38);
  swing(sunset);

  S3mPattern noodle = porch;  // 3: chip arpeggios over the verse
  arpeggio(noodle, verse, 0, 18);

  song.patterns = {porch, tune, sunset, noodle};
  song.orders = {0, 1, 2, 3, 1, 2, 1, 0};
  return song;
}

}  // namespace lumo::issue
