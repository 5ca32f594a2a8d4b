# bash completion for km3712-tool                          -*- shell-script -*-

_km3712_tool() {
    local cur prev words cword split
    _init_completion -s || return

    local commands="hex show check sum decode verify export import print"
    local command="" i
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
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi

    local options
    case $command in
        hex) options="-o --format= --test-dir= --end-record= --out-dir= --help" ;;
        show) options="--all --help" ;;
        check) options="--test-dir= --help" ;;
        sum) options="--format= --help" ;;
        decode) options="-o --format= --zend-band= --test-list= --help" ;;
        verify) options="--test-dir= --format= --help" ;;
        export) options="-o --chirp --semicolon --help" ;;
        import) options="-o --chirp --help" ;;
        print) options="-o --format= --klant= --project= --datum= --printer= --print-format= --help" ;;
        *) return ;;
    esac

    # Values of the options that take one.
    case $prev in
        -o)
            _filedir
            return
            ;;
        --format)
            if [[ $command == hex ]]; then
                COMPREPLY=($(compgen -W "hex bin" -- "$cur"))
            elif [[ $command == print ]]; then
                COMPREPLY=($(compgen -W "pdf tekst" -- "$cur"))
            else
                COMPREPLY=($(compgen -W "hex srec bin intel motorola aomf ascii-hex
                    atmel-generic brecord cosmac dec-binary emon52 fairchild fastload
                    formatted-binary four-packed-code mif mos-tech msbin needham os65v ppb
                    ppx signetics spasm spectrum stewie tektronix tektronix-extended
                    ti-tagged ti-tagged-16 ti-txt trs80 vmem wilson" -- "$cur"))
            fi
            return
            ;;
        --end-record)
            COMPREPLY=($(compgen -W "kort standaard" -- "$cur"))
            return
            ;;
        --print-format)
            COMPREPLY=($(compgen -W "auto raw pdf" -- "$cur"))
            return
            ;;
        --printer)
            COMPREPLY=($(compgen -W "$(lpstat -e 2>/dev/null)" -- "$cur"))
            return
            ;;
        --klant | --project | --datum)
            return
            ;;
        --zend-band)
            COMPREPLY=($(compgen -W "405-440 440-470" -- "$cur"))
            return
            ;;
        --test-dir | --out-dir)
            _filedir -d
            return
            ;;
        --test-list)
            _filedir km3
            return
            ;;
    esac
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
            local args=0
            for ((i = i + 1; i < cword; i++)); do
                [[ ${words[i]} != -* ]] && ((args++))
            done
            if ((args == 0)); then _filedir km3; else _filedir; fi
            ;;
        *) _filedir ;;
    esac
} &&
    complete -F _km3712_tool km3712-tool
