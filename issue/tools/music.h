#pragma once
// The instruments and the three songs of the issue.
#include <string_view>
#include <vector>

#include "issue/lib/s3m.h"

namespace lumo::issue {

// Instrument numbers (1-based, as patterns name them).
enum Instrument : std::uint8_t { kBass = 1, kKick, kSnare, kHat, kPad, kLead, kPluck };

std::vector<S3mSample> instruments();

// Writing notes into patterns.
struct Chord {
  int root = 57;       // key number (60 = C-4)
  bool minor = true;
};

// A bar of 16 rows written as tokens: "A4", "C#5", "." (nothing), "^" (note off).
void melody_bar(S3mPattern& pattern, int first_row, int channel, std::string_view bar, std::uint8_t instrument,
                std::uint8_t volume);
void put_note(S3mPattern& pattern, int row, int channel, int key, std::uint8_t instrument, std::uint8_t volume);

S3mSong ice_drift();
S3mSong overdrive();
S3mSong lazy_sun();

}  // namespace lumo::issue
