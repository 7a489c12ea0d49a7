/*
 * Runs a replacement table through perl as a separate process. PerlAlternationOutput writes the
 * script, the table and the input into a temporary folder, starts perl on them and reads back the
 * file it wrote. The table is in hex, so commas and line ends inside a pattern cannot break its
 * one pair per line.
 */
#include "PerlAlternation.h"

#include "TempDirectory.h"

#include <cstdlib>

namespace {

// Each pattern a group of \xHH escapes so any byte is safe; the replacement is looked up by
// the group that matched, the first pattern that holds there.
const char* const perlScript = R"perl(
use strict; use warnings;
my ($table, $in, $out, $fold, $words) = @ARGV;
open my $t, '<', $table or die "$table: $!";
my (@patterns, @replacements);
while (my $line = <$t>) {
    chomp $line;
    my ($p, $r) = map { pack 'H*', $_ } split /,/, $line, -1;
    push @patterns, $p;
    push @replacements, $r;
}
my $any = join '|', map { '(' . join('', map { sprintf '\\x%02x', ord } split //, $_) . ')' } @patterns;
$any = "(?<![A-Za-z0-9_])(?:$any)(?![A-Za-z0-9_])" if $words;
my $re = $fold ? qr/$any/aai : qr/$any/;
open my $i, '<:raw', $in or die "$in: $!";
my $text = do { local $/; <$i> } // '';
$text =~ s/$re/$replacements[$#- - 1]/g;
open my $o, '>:raw', $out or die "$out: $!";
print $o $text;
close $o or die "$out: $!";
)perl";

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Unsigned, since both nibbles serve as indexes: byte 0xE9 gives 14 and 9, so "e9".
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

} // namespace

bool PerlRuns() {
    static const bool runs = std::system("perl -e 1") == 0;
    return runs;
}

std::optional<std::string> PerlAlternationOutput(const std::string& input,
                                                 const std::vector<std::string>& patterns,
                                                 const std::vector<std::string>& replacements,
                                                 const MatchModes& modes) {
    const TempDirectory dir;
    std::string table;
    // The order of the lines counts: the script takes the matched group's number less one as the
    // index of the replacement. An empty replacement for "a" gives "61,", whose empty second field
    // split keeps because of its limit of -1.
    for (std::size_t i = 0; i < patterns.size(); ++i)
        table += hex(patterns[i]) + "," + hex(replacements[i]) + "\n";
    const std::string command =
        "perl \"" + dir.Write("script.pl", perlScript) + "\" \"" + dir.Write("table", table) +
        "\" \"" + dir.Write("input", input) + "\" \"" + dir.Name("output") + "\" " +
        (modes.ignoreCase ? "1" : "0") + " " + (modes.wholeWords ? "1" : "0");
    if (std::system(command.c_str()) != 0) return std::nullopt;
    return ReadWholeFile(dir.Name("output"));
}
