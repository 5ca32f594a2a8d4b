# bash completion for km3712-tool                          -*- shell-script -*-

# The commands, their options and the values each option takes come from the
# tool itself (km3712-tool --complete), out of the same tables its parser and
# --help use: they stay true after an upgrade. Only the kinds of operands are
# said here.
_km3712_tool() {
    local cur prev words cword split
    _init_completion -s || return

    local tool=$1 command="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            -*) ;;
            *)
                command=${words[i]}
                break
                ;;
        esac
    done

    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$("$tool" --complete 2>/dev/null)" -- "$cur"))
        return
    fi

    # Nothing for a word that is no command.
    local options values
    options=$("$tool" --complete "$command" 2>/dev/null) || return

    # The value of an option that takes one.
    if [[ $prev == -* ]] && values=$("$tool" --complete "$command" "$prev" 2>/dev/null); then
        case $values in
            @map) _filedir -d ;;
            @bestand) _filedir ;;
            @printer) COMPREPLY=($(compgen -W "$(lpstat -e 2>/dev/null)" -- "$cur")) ;;
            *) COMPREPLY=($(compgen -W "$values" -- "$cur")) ;;
        esac
        return
    fi
    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi

    case $command in
        hex | show | check | export | print) _filedir km3 ;;
        import) _filedir csv ;;
        verify)
            local args=0 word
            for ((i = i + 1; i < cword; i++)); do
                word=${words[i]}
                if [[ $word != -* ]]; then
                    ((args++))
                elif [[ $word != *=* ]] && "$tool" --complete "$command" "$word" >/dev/null 2>&1; then
                    # The option's value is the next word, no operand.
                    ((i++))
                fi
            done
            if ((args == 0)); then _filedir km3; else _filedir; fi
            ;;
        *) _filedir ;;
    esac
} &&
    complete -F _km3712_tool km3712-tool
