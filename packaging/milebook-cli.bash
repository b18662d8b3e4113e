# bash completion for milebook-cli: its commands, each command's options, the -C folder, setting names,
# the vehicle names of the vehicle list.
# Plain bash, so it also works where the bash-completion helpers are not loaded.

# The names of the vehicle list that start with $1, each quoted for the shell.
_milebook_vehicles() {
    local list=${XDG_CONFIG_HOME:-$HOME/.config}/milebook/garage kind name rest
    [[ -r $list ]] || return
    while IFS=$'\t' read -r kind name rest; do
        if [[ $kind == vehicle && $name == "$1"* ]]; then
            printf '%q\n' "$name"
        fi
    done <"$list"
}

_milebook_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="init calc add list show average stats export amend mark note settings backup backups restore rebuild check import vehicles"
    local i command=""
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            -C | --vehicle) ((i++)) ;;
            -*) ;;
            *)
                command=${COMP_WORDS[i]}
                break
                ;;
        esac
    done
    COMPREPLY=()

    if [[ $prev == --vehicle ]]; then
        mapfile -t COMPREPLY < <(_milebook_vehicles "$cur")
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
                mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
            fi
            return
            ;;
        calc) options="--km --per-litre" ;;
        add) options="--km --per-litre --date --note" ;;
        list | average) options="--from --to --json" ;;
        stats) options="--from --to --all --json" ;;
        vehicles)
            options="--json --tank"
            local action="" j
            for ((j = i + 1; j < COMP_CWORD; j++)); do
                [[ ${COMP_WORDS[j]} == add || ${COMP_WORDS[j]} == remove ]] && action=${COMP_WORDS[j]}
            done
            if [[ -z $action && $cur != -* ]]; then
                mapfile -t COMPREPLY < <(compgen -W "add remove" -- "$cur")
                return
            fi
            if [[ $action == remove && $cur != -* ]]; then
                mapfile -t COMPREPLY < <(_milebook_vehicles "$cur")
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
        restore) options="--from" ;;
        import)
            options="--dry-run --column --distance --fuel --gallons --date-order --vehicle --all-vehicles"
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
