# fish completion for bytereplace-cli

# The option before the word being completed, when it stands alone.
function __bytereplace_cli_after
    set -l tokens (commandline -opc)
    test (count $tokens) -gt 1; and contains -- $tokens[-1] $argv
end

# Whether the word being completed is an option's place: it starts with '-', has no '=' (a
# value attached to a long option), and no '--' came before it (after it, every word is a name).
function __bytereplace_cli_option_word
    string match -qr -- '^-[^=]*$' (commandline -ct); and not contains -- -- (commandline -opc)
end

complete -c bytereplace-cli -l version -d 'Print the version and exit'
complete -c bytereplace-cli -s h -l help -d 'Print the help and exit'
complete -c bytereplace-cli -s p -l pattern -x -d 'A pattern to search (repeatable)'
complete -c bytereplace-cli -s r -l replacement -x -d 'The replacement of the pattern of the same rank'
complete -c bytereplace-cli -s f -l patterns -r -F -d 'A file of pattern-replacement pairs'
complete -c bytereplace-cli -l hex -d 'Every value is hexadecimal'
complete -c bytereplace-cli -s I -l ignore-case -d 'ASCII letters match in either case'
complete -c bytereplace-cli -s w -l word -d 'Whole words: only occurrences between non-word bytes'
# -o: -i takes its suffix attached, so it never stands in a group of flags (-ni).
complete -c bytereplace-cli -o i -l in-place -d 'Rewrite in place; -iSUFFIX keeps the originals'
complete -c bytereplace-cli -s R -l recursive -d 'With -i, walk each folder given and rewrite its files'
complete -c bytereplace-cli -l hidden -d 'With -R, walk hidden files and folders too'
complete -c bytereplace-cli -s g -l glob -x -d 'With -R, take the files the glob matches (!GLOB leaves out)'
complete -c bytereplace-cli -l log -d 'Write the log to standard output, or to FILE: --log=FILE'
complete -c bytereplace-cli -l log-format -x -a 'text\t"The window\'s lines (default)" tsv\t"Tab-separated values" json\tJSON' -d 'The format of the log'
complete -c bytereplace-cli -l trace -d 'Add the trace lines to the log from the start'
complete -c bytereplace-cli -s n -l dry-run -d 'Run without writing OUTPUT, with the checks of a real run'
complete -c bytereplace-cli -s y -l yes -d 'Replace an existing OUTPUT without asking'
complete -c bytereplace-cli -l progress -d 'Show the progress on a terminal (default)'
complete -c bytereplace-cli -l no-progress -d 'Show no progress'
complete -c bytereplace-cli -s q -l quiet -d 'No progress and no closing summary'
# No names where they would be refused or misread: after a bare --log (its file is only
# attached, --log=FILE), as a suffix (--in-place=SUFFIX), or as an option before '--'.
complete -c bytereplace-cli -n '__bytereplace_cli_after --log' -f
complete -c bytereplace-cli -n 'string match -q -- "--in-place=*" (commandline -ct)' -f
complete -c bytereplace-cli -n __bytereplace_cli_option_word -f
