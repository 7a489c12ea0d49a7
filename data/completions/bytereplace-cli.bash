# bash completion for bytereplace-cli                      -*- shell-script -*-
# Installed where bash-completion loads it on demand; it uses that package's helpers.

_bytereplace_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    # After --, every word is a name.
    local i
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} == -- ]]; then
            _filedir
            return
        fi
    done

    case $prev in
        -p | --pattern | -r | --replacement | -g | --glob)
            # A value as the user types it: nothing to offer.
            return
            ;;
        -f | --patterns)
            # A value never starts with '-' but for '-', standard input.
            [[ $cur == -* ]] || _filedir
            return
            ;;
        --log-format)
            COMPREPLY=($(compgen -W 'text tsv json' -- "$cur"))
            return
            ;;
        --log)
            # The log's file is only attached (--log=FILE): a name after a bare --log is refused.
            if $split; then
                _filedir
                return
            fi
            [[ $cur == -* ]] || return
            ;;
        --in-place)
            # --in-place=SUFFIX: a suffix, not a name.
            $split && return
            ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--version -h --help -p --pattern -r --replacement
            -f --patterns --hex -I --ignore-case -w --word -i --in-place --in-place= --log --log= --log-format
            --trace -n --dry-run -y --yes --progress --no-progress -q --quiet
            -R --recursive --hidden -g --glob' -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    _filedir
} &&
    complete -F _bytereplace_cli bytereplace-cli

# ex: filetype=sh
