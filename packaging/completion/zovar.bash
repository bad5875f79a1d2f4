# bash completion for the Zovar programs: the host options every program
# takes, their values, and file names where an option names a file.
# ombrisk's own argument is a DOS file spec, which bash completes as a path.

_zovar_programs()
{
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
        --display)
            COMPREPLY=($(compgen -W 'window terminal headless' -- "$cur"))
            return ;;
        --adapter)
            COMPREPLY=($(compgen -W 'vga-color vga-mono ega-color ega-mono mcga-color mcga-mono cga mda none' -- "$cur"))
            return ;;
        --scale)
            COMPREPLY=($(compgen -W 'fit integer stretch' -- "$cur"))
            return ;;
        --colors)
            COMPREPLY=($(compgen -W '24bit 256 16' -- "$cur"))
            return ;;
        --snapshot|--tall-snapshot)
            _filedir png
            return ;;
        --dump)
            _filedir json
            return ;;
        --audio-out)
            _filedir wav
            return ;;
        --record)
            _filedir '@(mp4|webm|mkv|gif|apng)'
            return ;;
        --keys-file)
            _filedir
            return ;;
        --keys|--idle-limit|--stop-at|--scrollback|--record-size|--record-from|--record-to)
            return ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--display= --keys= --keys-file= --idle-limit= --stop-at=
            --snapshot= --tall-snapshot= --tall-snapshot-trim --scrollback= --dump= --audio-out= --record= --record-size=
            --record-from= --record-to= --adapter= --scale= --colors= --verbose --help --version' -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    if [[ $1 == ombrisk ]]; then
        _filedir
    fi
} &&
    complete -F _zovar_programs tarquell morgavel picintro musintro ombrisk
