# bash completion for milebook-cli: its commands, each command's options, the -C folder, setting names,
# the vehicle names of the vehicle list (in any case, quoted for the shell, also after an opening quote).
# Plain bash, so it also works where the bash-completion helpers are not loaded.

# The shell words of the line up to the cursor, as the shell will read them: _milebook_words gets each
# word as typed (quotes and backslashes kept), so that a name with a space, ':' or '=' is one word. bash's
# own COMP_WORDS splits at ':' and '='; COMP_LINE and COMP_POINT are read when bash gives them.
# Sets _milebook_words, _milebook_quote (the quote left open in the last word: ', " or empty) and
# _milebook_lead (how much of the last word, as typed, comes before the part bash will replace: the text
# up to an open quote, or up to the last ':' or '=' outside quotes).
_milebook_split() {
    local line
    if [[ -v COMP_LINE ]]; then
        line=${COMP_LINE:0:${COMP_POINT:-${#COMP_LINE}}}
    else
        line="${COMP_WORDS[*]:0:COMP_CWORD+1}"
    fi
    _milebook_words=()
    _milebook_quote=""
    _milebook_lead=0
    local word="" in=0 c i
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if [[ $_milebook_quote == "'" ]]; then
            [[ $c == "'" ]] && _milebook_quote=""
        elif [[ $_milebook_quote == '"' ]]; then
            if [[ $c == '\' ]]; then
                word+=$c
                ((i++))
                c=${line:i:1}
            elif [[ $c == '"' ]]; then
                _milebook_quote=""
            fi
        elif [[ $c == '\' ]]; then
            word+=$c
            ((i++))
            c=${line:i:1}
        elif [[ $c == [[:blank:]] ]]; then
            ((in)) && _milebook_words+=("$word")
            word="" in=0 _milebook_lead=0
            continue
        elif [[ $c == "'" || $c == '"' ]]; then
            _milebook_quote=$c
            _milebook_lead=$((${#word} + 1))
        elif [[ $c == [:=] ]]; then
            _milebook_lead=$((${#word} + 1))
        fi
        word+=$c
        in=1
    done
    _milebook_words+=("$word")
}

# A word as typed, without its quotes and backslashes: what the program will be given.
_milebook_unquote() {
    local word=$1 text="" quote="" c i
    for ((i = 0; i < ${#word}; i++)); do
        c=${word:i:1}
        if [[ $quote == "'" ]]; then
            [[ $c == "'" ]] && quote="" || text+=$c
        elif [[ $quote == '"' ]]; then
            if [[ $c == '"' ]]; then
                quote=""
            elif [[ $c == '\' && ${word:i+1:1} == [\"\\\$\`] ]]; then
                ((i++))
                text+=${word:i:1}
            else
                text+=$c
            fi
        elif [[ $c == '\' ]]; then
            ((i++))
            text+=${word:i:1}
        elif [[ $c == "'" || $c == '"' ]]; then
            quote=$c
        else
            text+=$c
        fi
    done
    printf '%s' "$text"
}

# The names of the vehicle list that start with the last word typed, in any case, each as it is to be put
# in place of the part of that word bash replaces: quoted for the shell, or, inside an open quote, escaped
# for that quote (the shell closes it).
_milebook_vehicles() {
    local list=${XDG_CONFIG_HOME:-$HOME/.config}/milebook/garage kind name rest
    [[ -r $list ]] || return
    local typed lead
    typed=$(_milebook_unquote "${_milebook_words[-1]}")
    lead=$(_milebook_unquote "${_milebook_words[-1]:0:_milebook_lead}")
    [[ -n $_milebook_quote ]] && lead=${lead%"$_milebook_quote"}
    while IFS=$'\t' read -r kind name rest; do
        [[ $kind == vehicle && ${name,,} == "${typed,,}"* ]] || continue
        rest=${name:${#lead}}
        case $_milebook_quote in
            "'") printf '%s\n' "${rest//\'/\'\\\'\'}" ;;
            '"')
                rest=${rest//\\/\\\\}
                rest=${rest//\"/\\\"}
                rest=${rest//\$/\\\$}
                printf '%s\n' "${rest//\`/\\\`}"
                ;;
            *) printf '%q\n' "$rest" ;;
        esac
    done <"$list"
}

_milebook_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="init calc add list show average stats export amend mark note held settings backup backups restore rebuild check import merge vehicles"
    local _milebook_words _milebook_quote _milebook_lead
    _milebook_split
    local words=("${_milebook_words[@]}") cword=$((${#_milebook_words[@]} - 1))
    local i command=""
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            -C | --vehicle) ((i++)) ;;
            -*) ;;
            *)
                command=${words[i]}
                break
                ;;
        esac
    done
    COMPREPLY=()

    if ((cword > 0)) && [[ ${words[cword - 1]} == --vehicle ]]; then
        mapfile -t COMPREPLY < <(_milebook_vehicles)
        return
    fi
    if [[ $prev == -C ]]; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        return
    fi

    local options=""
    case $command in
        "")
            if [[ $cur == -* ]]; then
                mapfile -t COMPREPLY < <(compgen -W "-C --vehicle --help --version" -- "$cur")
            else
                mapfile -t COMPREPLY < <(compgen -W "$commands help" -- "$cur")
            fi
            return
            ;;
        help)
            # One command's help: its name, once.
            ((cword == i + 1)) && mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
            return
            ;;
        calc) options="--km --per-litre" ;;
        add) options="--km --per-litre --date --partial --missed --odometer --yes --note" ;;
        list | average) options="--from --to --json" ;;
        stats) options="--from --to --all --json" ;;
        vehicles)
            options="--json --tank"
            local action="" j
            for ((j = i + 1; j < cword; j++)); do
                [[ ${words[j]} == add || ${words[j]} == remove ]] && action=${words[j]}
            done
            if [[ -z $action && $cur != -* ]]; then
                mapfile -t COMPREPLY < <(compgen -W "add remove" -- "$cur")
                return
            fi
            if [[ $action == remove && ${words[cword]} != -* ]]; then
                mapfile -t COMPREPLY < <(_milebook_vehicles)
                return
            fi
            if [[ $action == add ]]; then
                options="--tank"
                if [[ $prev != add && $cur != -* ]]; then
                    compopt -o filenames 2>/dev/null
                    mapfile -t COMPREPLY < <(compgen -d -- "$cur")
                    return
                fi
            fi
            ;;
        show) options="--json" ;;
        amend) options="--date --distance --litres --cost --km --miles" ;;
        mark) options="--invalid --garbage --clear" ;;
        held) options="--take-back" ;;
        export)
            options="--from --to --header"
            if [[ $cur != -* && $prev != --from && $prev != --to ]]; then
                compopt -o filenames 2>/dev/null
                mapfile -t COMPREPLY < <(compgen -f -- "$cur")
                return
            fi
            ;;
        settings)
            options="--json"
            # bash splits NAME=VALUE at the '=': after it, offer the values the name takes.
            if [[ $prev == = || $cur == =* ]]; then
                local values=""
                case ${COMP_WORDS[COMP_CWORD - 2]} in
                    dist-unit) values="miles km" ;;
                    cost-mode) values="total per-litre" ;;
                    totals-in-km) values="yes no" ;;
                esac
                mapfile -t COMPREPLY < <(compgen -W "$values" -- "${cur#=}")
                return
            fi
            if [[ $cur != -* ]]; then
                compopt -o nospace 2>/dev/null
                mapfile -t COMPREPLY < <(compgen -W "vehicle= tank= mpg-high= mpg-low= cost-high= cost-low=
                    dist-unit= cost-mode= totals-in-km=" -- "$cur")
                return
            fi
            ;;
        rebuild) options="--delete-garbage" ;;
        merge)
            options="--dry-run"
            if [[ $cur != -* ]]; then
                compopt -o filenames 2>/dev/null
                mapfile -t COMPREPLY < <(compgen -f -- "$cur")
                return
            fi
            ;;
        restore) options="--from" ;;
        import)
            options="--dry-run --column --distance --fuel --gallons --date-order --no-cost --all-full --vehicle --all-vehicles"
            if [[ $prev == --distance ]]; then
                mapfile -t COMPREPLY < <(compgen -W "miles km" -- "$cur")
                return
            fi
            if [[ $prev == --fuel ]]; then
                mapfile -t COMPREPLY < <(compgen -W "litres uk-gallons us-gallons" -- "$cur")
                return
            fi
            if [[ $prev == --gallons ]]; then
                mapfile -t COMPREPLY < <(compgen -W "uk us" -- "$cur")
                return
            fi
            if [[ $prev == --date-order ]]; then
                mapfile -t COMPREPLY < <(compgen -W "dmy mdy ymd" -- "$cur")
                return
            fi
            if [[ $cur != -* && $prev != --column && $prev != --vehicle ]]; then
                compopt -o filenames 2>/dev/null
                mapfile -t COMPREPLY < <(compgen -f -- "$cur")
                return
            fi
            ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options --help" -- "$cur")
    fi
} && complete -F _milebook_cli milebook-cli
