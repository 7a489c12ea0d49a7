// Turns a fuzzer input into one run of the engine: the two tables, the flags, the dispatches
// at which Abort and Trace are "clicked", and the input file's content.
//
// The input is read front to back (missing bytes read as 0), so seeds can be written by hand:
//   header   bit 0: trace on from the start; bit 1: flags stored as bytes other than 1;
//            bit 2: one replacement too many or too few (bit 3: too many); bit 4: patterns
//            from the small alphabet "abc" ("aBc" with bit 5 or 6); bit 5: a second run
//            ignoring case, bit 6: a second run of whole words (both: one run in both modes)
//   count    number of patterns: count % 7 (0 fails the count test)
//   pattern  length code (below 200: 1-5 bytes; 200-249: 6-55 bytes; 250-254: 100, 1000,
//            32767, 32768 or 40000 bytes), then up to 8 bytes that are cycled to the length;
//            code 255: every byte value once (256 bytes), start and step from those bytes
//   ...      one replacement per pattern: length % 9, then that many bytes
//   abort    the dispatch at which Abort is clicked (0: never)
//   trace    two dispatches at which Trace is clicked (0: never)
//   segments count % 4 filler stretches, each: filler length (2 bytes, little-endian, times
//            2), then the length of the raw bytes that follow it (2 bytes); the filler byte
//            starts no pattern, so long files stay cheap for the literal model
//   content  the remaining bytes, raw
#pragma once

#include "MatchModes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FuzzCase {
    std::vector<std::string> patterns;
    std::vector<std::string> replacements;
    uint8_t traceByte = 0; // the trace flag's byte at the start of the run
    uint8_t trueByte = 1;  // the byte that a click stores for true
    int abortAt = 0;       // dispatch number, 0 for none
    int traceAt[2] = {0, 0};
    std::string content;
    // The modes of the second run, which only the output is compared for; none: no second run.
    MatchModes modes;
};

FuzzCase DecodeFuzzCase(const uint8_t* data, std::size_t size);
