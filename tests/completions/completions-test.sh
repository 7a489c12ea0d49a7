#!/bin/bash
# Installs the completions of bytereplace-cli as the install lays them out, lets SHELL load them
# from there as it does on a system, and asks it what it offers on a table of command lines: the
# options must be those that --help lists, --log-format's values those its help names, and names
# must be offered where the program takes a name and only there.
#   completions-test.sh SHELL CMAKE INSTALL_SCRIPT CLI
# INSTALL_SCRIPT is the cmake_install.cmake of the folder that installs the completions. Exits
# with 77 (skipped) when SHELL, or bash-completion for bash, is not installed.
set -euo pipefail
shell=$1 cmake=$2 install_script=$3 cli=$(realpath "$4")

case $shell in
bash) bash_completion=/usr/share/bash-completion/bash_completion
      [[ -f $bash_completion ]] || { echo "bash-completion is not installed: skipped"; exit 77; } ;;
zsh | fish) command -v "$shell" >/dev/null || { echo "$shell is not installed: skipped"; exit 77; } ;;
*) echo "unknown shell $shell" >&2; exit 2 ;;
esac

work=$(mktemp -d "${TMPDIR:-/tmp}/bytereplace-completions.XXXXXX")
trap 'rm -rf "$work"' EXIT
stage=$work/stage
mkdir "$work/home" "$work/names" "$work/names/sub"
touch "$work/names/alpha.txt" "$work/names/beta.bin" "$work/names/-dash.txt"
# fish completes only commands it finds.
PATH="$(dirname "$cli"):$PATH"
export PATH HOME=$work/home
unset XDG_DATA_DIRS XDG_CONFIG_HOME XDG_DATA_HOME BASH_COMPLETION_USER_DIR

help=$("$cli" --help)
# "  -i[SUFFIX],--in-place[=SUFFIX]": every name of every option, without its value.
help_options=$(sed -n '/^Options:/,/^$/p' <<<"$help" | grep -E '^  -' | awk '{print $1}' |
    tr ',' '\n' | sed 's/\[.*//' | sort -u)
# "  --log-format FORMAT ...\n    text (default), tsv or json", up to the next option.
help_formats=$(awk '/^  --log-format/ { found = 1; sub(/^  --log-format [A-Z]+/, ""); print; next }
                    found && /^  -/ { exit }
                    found { print }' <<<"$help" |
    sed 's/Needs: [^ ]*//; s/([^)]*)//g; s/,/ /g; s/\bor\b/ /g' | tr -s ' \n' '\n' | grep . | sort -u)
for word in --pattern --log-format --yes; do
    grep -qx -- "$word" <<<"$help_options" || { echo "--help names no $word: $help_options" >&2; exit 1; }
done
# --log[=FILE]: the options whose value is only attached, which may be offered with their '='.
attached_only=$(grep -oE -- '--[a-z-]+\[=' <<<"$help" | sed 's/\[=$//' | sort -u)
grep -qx text <<<"$help_formats" || { echo "no log formats in --help: $help_formats" >&2; exit 1; }

# Each shell's folders, as that shell reads them: the file must be where the shell looks.
folder_for() { # PREFIX
    case $shell in
    bash) echo "$1/share/bash-completion/completions" ;;
    fish) echo "$1/share/fish/vendor_completions.d" ;;
    zsh) if [[ $1 == /usr ]]; then echo /usr/share/zsh/vendor-completions
         else echo "$1/share/zsh/site-functions"; fi ;;
    esac
}
file_name() {
    case $shell in bash) echo bytereplace-cli ;; zsh) echo _bytereplace-cli ;;
    fish) echo bytereplace-cli.fish ;; esac
}

# What the shell offers at the end of LINE, one a line, without descriptions; $1 is the
# prefix the completions were installed under.
offers_bash() { # PREFIX LINE
    XDG_DATA_DIRS=$stage$1/share bash --norc --noprofile -c '
        . "$1"
        # What bash does at the first Tab: bash-completion loads the file by its name.
        _completion_loader bytereplace-cli
        loaded=$(complete -p bytereplace-cli) || exit 1
        [[ $loaded == "complete -F "* ]] || { echo "loaded as: $loaded" >&2; exit 1; }
        function=${loaded#complete -F }; function=${function%% *}
        # The words as bash splits them: at blanks, and "=" is a word of its own.
        line=$2 COMP_LINE=$2 COMP_POINT=${#2} COMP_WORDS=()
        for word in $line; do
            if [[ $word == *=* ]]; then
                COMP_WORDS+=("${word%%=*}" =)
                [[ -n ${word#*=} ]] && COMP_WORDS+=("${word#*=}")
            else
                COMP_WORDS+=("$word")
            fi
        done
        [[ $line == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMPREPLY=()
        # compopt complains outside a real completion; what it sets is not looked at here.
        "$function" bytereplace-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
        printf "%s\n" "${COMPREPLY[@]}"' bash "$bash_completion" "$2"
}

offers_fish() { # PREFIX LINE
    XDG_DATA_DIRS=$stage$1/share fish -c 'complete -C $argv[1]' "$2" | cut -f1
}

# zsh completes only in its line editor: an interactive zsh on a pseudo-terminal gets LINE and a
# Tab, and a compadd in front of the real one writes down the matches that are added.
offers_zsh() { # PREFIX LINE
    local matches=$work/zsh-matches
    rm -f "$matches" "$matches.done"
    zsh -f -c '
        zmodload zsh/zpty || exit 1
        folder=$1 line=$2 matches=$3
        cat >$matches.rc <<EOF
PS1=""
unsetopt autolist
fpath=(${(q)folder} \$fpath)
autoload -Uz compinit && compinit -u -D
[[ \${_comps[bytereplace-cli]} == _bytereplace-cli ]] || print -r -- "not loaded" >>${(q)matches}
compadd() {
    if (( \$@[(I)-[OAD]] )); then builtin compadd "\$@"; return; fi
    local -a added
    builtin compadd -A added "\$@"
    print -rl -- "\${(@)added/#/\$IPREFIX}" >>${(q)matches}
    builtin compadd "\$@"
}
comppostfuncs=(written-down)
written-down() { : >${(q)matches}.done }
EOF
        zpty completion zsh -f -i || exit 1
        zpty -w completion "source ${(q)matches}.rc"
        zpty -w -n completion "$line"$'\''\t'\''
        integer tries=0
        while [[ ! -e $matches.done ]] && (( tries++ < 400 )); do
            zpty -r -t completion chunk; sleep 0.05
        done
        zpty -d completion
        [[ -e $matches.done ]] || { print -u2 "zsh did not complete"; exit 1 }' \
        zsh "$stage$(folder_for "$1")" "$2" "$matches" || return 1
    touch "$matches"
    if grep -qx "not loaded" "$matches"; then echo "compinit did not load _bytereplace-cli" >&2; return 1; fi
    cat "$matches"
}

# The offers as a sorted set: a value attached to a long option (--log-format=json) is the
# value alone, an option whose value is only attached may be offered as --log= (it counts as
# --log), and a folder is its name.
offered() { # PREFIX LINE
    local word=${2##* } output option
    output=$(cd "$work/names" && "offers_$shell" "$@") || return 1
    [[ $word == *=* ]] && output=$(sed "s/^${word%%=*}=//" <<<"$output")
    for option in $attached_only; do output=$(sed "s/^$option=\$/$option/" <<<"$output"); done
    sed 's|/$||' <<<"$output" | grep . | sort -u || true
}

failures=0
check() { # PREFIX LINE EXPECTED
    local expected got
    expected=$(grep . <<<"$3" | sort -u || true)
    got=$(offered "$1" "$2") || { echo "FAIL [$2]: $shell failed" >&2; failures=$((failures + 1)); return; }
    if [[ $got == "$expected" ]]; then
        echo "ok   [$2]"
    else
        echo "FAIL [$2] (completions under $1)" >&2
        echo "  expected: $(echo $expected)" >&2
        echo "  offered:  $(echo $got)" >&2
        failures=$((failures + 1))
    fi
}

names='-dash.txt
alpha.txt
beta.bin
sub'
for prefix in /usr /usr/local; do
    DESTDIR=$stage "$cmake" -DCMAKE_INSTALL_PREFIX=$prefix -P "$install_script" >"$work/install.log"
    file=$(folder_for "$prefix")/$(file_name)
    [[ -f $stage$file ]] || { cat "$work/install.log"; echo "not installed: $file" >&2; exit 1; }
    echo "== $shell, installed as $file"
    case $shell in
    zsh) zsh -f -c '(( ${fpath[(I)$1]} ))' zsh "$(dirname "$file")" ||
             { echo "zsh does not read $(dirname "$file")" >&2; exit 1; } ;;
    fish) # Under /usr/local, fish reads it only through XDG_DATA_DIRS, as the test does.
          [[ $prefix != /usr ]] ||
              env -u XDG_DATA_DIRS fish -c 'contains -- $argv[1] $__fish_vendor_completionsdirs' \
                  "$(dirname "$file")" || { echo "fish does not read $(dirname "$file")" >&2; exit 1; } ;;
    esac

    # Every option of --help, and none that it does not list.
    check "$prefix" 'bytereplace-cli -' "$help_options"
    # The rest once: the file is the same under both prefixes.
    [[ $prefix == /usr ]] || continue
    check "$prefix" 'bytereplace-cli --pat' $'--pattern\n--patterns'
    check "$prefix" 'bytereplace-cli --log-format ' "$help_formats"
    check "$prefix" 'bytereplace-cli --log-format=' "$help_formats"
    check "$prefix" 'bytereplace-cli -p a -r b ' "$names"
    check "$prefix" 'bytereplace-cli -p a -r b al' alpha.txt
    check "$prefix" 'bytereplace-cli -f ' "$names"
    check "$prefix" 'bytereplace-cli -i.bak -p a -r b s' sub
    check "$prefix" 'bytereplace-cli --log=al' alpha.txt
    # Values typed by the user, and names that would be refused: nothing to offer.
    check "$prefix" 'bytereplace-cli -p ' ''
    check "$prefix" 'bytereplace-cli --replacement ' ''
    check "$prefix" 'bytereplace-cli --in-place=' ''
    check "$prefix" 'bytereplace-cli -p a -r b --log ' ''
    # After --, every word is a name.
    check "$prefix" 'bytereplace-cli -p a -r b -- -' -dash.txt
done
[[ $failures -eq 0 ]] || { echo "$failures cases failed" >&2; exit 1; }
echo "the $shell completions offer what bytereplace-cli takes"
