#!/usr/bin/env python3
"""Writes the seed corpus (fuzz/corpus/) in the byte layout that FuzzCase.h describes."""
import hashlib
import os
import struct

LONG = {100: 250, 1000: 251, 32767: 252, 32768: 253, 40000: 254, 256: 255}


def case(patterns, replacements, content=b"", *, trace=False, odd_true=False, small=False,
         abort=0, trace_at=(0, 0), segments=(), replacement_delta=0, ignore_case=False,
         whole_words=False):
    header = (1 if trace else 0) | (2 if odd_true else 0) | (16 if small else 0)
    header |= (32 if ignore_case else 0) | (64 if whole_words else 0)
    if replacement_delta:
        header |= 4 | (8 if replacement_delta > 0 else 0)
    out = bytes([header, len(patterns)])
    for p in patterns:
        if isinstance(p, tuple):  # (seed, length) for the long lengths
            seed, length = p
            out += bytes([LONG[length]]) + seed[:8]
        elif len(p) <= 5:
            out += bytes([len(p) - 1]) + p
        else:
            out += bytes([200 + len(p) - 6]) + p[:8]
    for r in replacements:
        out += bytes([len(r)]) + r
    out += bytes([abort, trace_at[0], trace_at[1], len(segments)])
    for fill, raw in segments:
        out += struct.pack("<HH", fill // 2, len(raw)) + raw
    return out + content


BJ = [b"Bonjour", b"chien"]
BR = [b"Salut les coains", b"loup"]
# Patterns of six bytes or more are cycled from their first 8 bytes, so longer ones are
# written as such.
SEEDS = {
    "bonjour_chien": case(BJ, BR, b"Bonjour chien!"),
    "chien_near_end": case(BJ, BR, b"..chien..."),
    "chien_in_last_bytes": case(BJ, BR, b"..chien.."),
    "exactly_L_plus_one": case(BJ, BR, b"Bonjourx"),
    "empty_input": case(BJ, BR, b""),
    "short_input": case(BJ, BR, b"chien"),
    "prefix_lower_index": case([b"ab", b"abc"], [b"1", b"2"], b"abcdef"),
    "prefix_higher_index": case([b"abc", b"ab"], [b"2", b"1"], b"abcdef"),
    "self_overlap": case([b"aa"], [b"X"], b"aaaaaa"),
    "two_overlap": case([b"ab", b"bc"], [b"1", b"2"], b"xabcde"),
    "replacement_holds_pattern": case([b"chien"], [b"chienchi"], b"chien chien chien!!"),
    "empty_replacement": case(BJ, [b"", b"loup"], b"xBonjourBonjour chien..."),
    "count_mismatch_more": case(BJ, BR + [b"x"], b"Bonjour!!", replacement_delta=1),
    "count_mismatch_less": case(BJ, BR[:1], b"Bonjour!!", replacement_delta=-1),
    "no_patterns": case([], [], b"Bonjour!!"),
    "trace_20_bytes": case(BJ, BR, b"0123456789abcdefghij", trace=True),
    "trace_toggles": case([b"x"], [b"yy"], b"ax" * 40, trace_at=(2, 5)),
    "odd_true_bytes": case([b"x"], [b"yy"], b"ax" * 40, trace=True, odd_true=True, abort=7,
                           trace_at=(3, 0)),
    "window_edge": case(BJ, BR, b"tail", segments=[(32760, b"Bonjour chien...")]),
    "abort_first_dispatch": case(BJ, BR, b"end", abort=1, segments=[(40000, b"chien..")]),
    "abort_last_dispatch": case(BJ, BR, b"", abort=2, segments=[(40000, b"")]),
    "buffer_edges": case([b"ab", b"b", b"abcd"], [b"1", b"", b"22"], b"abcd" * 8,
                         segments=[(65530, b"abcdabcd"), (65530, b"ab" * 5),
                                   (32760, b"babab")]),
    "small_alphabet": case([b"aab", b"ab", b"ba"], [b"X", b"YY", b""],
                           bytes(b"ab"[i % 2] for i in range(300)) + b"aabba" * 40, small=True),
    "long_pattern_32767": case([(b"qrs", 32767), b"q"], [b"L", b"s"], b"qqq",
                               segments=[(32760, b"qrsqrs"), (40000, b"")]),
    "pattern_too_long": case([(b"q", 32768)], [b"L"], b"qqqq"),
    # (start 0, step 1): the bytes 0 to 255 in order, so the patterns use every byte value.
    "every_byte_value": case([(b"\x00\x01", 256), b"\x10\x11"], [b"A", b"B"],
                             b"..\x10\x11.." + bytes(range(256)) + b"\x00\x01\xff" + bytes(range(256)) + b"...."),
    # As the fuzzer found it: one pattern holding every byte value, nothing else.
    "every_byte_value_tiny": b"\xd9\x0f\xff",
    # Occurrences in the last bytes, which no pass tests: they are replaced after the passes.
    "tail_exact_end": case(BJ, BR, b"..chien"),
    "tail_prefers_fitting": case([b"abcd", b"abc", b"ab"], [b"4", b"3", b"2"], b"xxabc"),
    "tail_across_window_edge": case(BJ, BR, b"", segments=[(32766, b"chien")]),
    "tail_after_first_window": case(BJ, BR, b"", segments=[(32768, b"Bonjour")]),
    "tail_longest_pattern_longer_than_input": case(
        [(b"qrs", 32767), b"ab", b"b"], [b"L", b"X", b""], b"ab" * 2000 + b"a",
        segments=[(10000, b"")]),
    "tail_behind_long_pattern": case([(b"qq", 1000), b"q"], [b"L", b"s"], b"q" * 999,
                                     segments=[(2000, b"")]),
    "medium_patterns": case([(b"0123456789", 100), b"0123456789ab"], [b"#", b"@"],
                            b"0123456789" * 40),
    # The matching modes' second run: words in both cases at the input's ends, a longer
    # pattern after a shorter one that a word byte follows, patterns with non-word ends.
    "modes_words_and_case": case([b"cat", b"catalog", b"Dog"], [b"1", b"22", b"333"],
                                 b"Cat catalog CATALOGUE dog_ (dog) concat cat" + b" x" * 40000
                                 + b" CAT", ignore_case=True, whole_words=True),
    "modes_words_non_word_ends": case([b"-a", b"a b ", b"a"], [b"X", b"", b"Y"],
                                      b"a-a -a a b a b  a_a a" + b".a" * 20000 + b"a",
                                      whole_words=True),
    "modes_ignore_case_small_alphabet": case([b"\x00\x01\x02\x00\x01", b"\x01\x02"],
                                             [b"!", b"?"],
                                             bytes(b"aAbBcC"[i * 7 % 6] for i in range(70000)),
                                             small=True, ignore_case=True),
}

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
os.makedirs(here, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
print(f"{len(SEEDS)} seeds in {here}")
