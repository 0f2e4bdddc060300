# bash completion for vpexplore: subcommands, options and their fixed values, file names elsewhere.
_vpexplore() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} command=${COMP_WORDS[1]}
  if [ "$COMP_CWORD" -eq 1 ]; then
    COMPREPLY=($(compgen -W "scan point plot -h --help -V --version" -- "$cur"))
    return
  fi
  case $prev in
    --pairing) COMPREPLY=($(compgen -W "direct crossed" -- "$cur")); return ;;
    --moment) COMPREPLY=($(compgen -W "strict accurate" -- "$cur")); return ;;
    --progress) COMPREPLY=($(compgen -W "auto always never" -- "$cur")); return ;;
    --logscale) COMPREPLY=($(compgen -W "y" -- "$cur")); return ;;
    --format)
      if [ "$command" = point ]; then COMPREPLY=($(compgen -W "tsv json" -- "$cur"))
      else COMPREPLY=($(compgen -W "tsv csv json" -- "$cur")); fi
      return ;;
    --points|--slots|-j|--threads|--title|--size|--xrange|--yrange) return ;;
    -o|--output|--plot) COMPREPLY=($(compgen -f -- "$cur")); return ;;
  esac
  if [[ $cur == -* ]]; then
    case $command in
      scan) COMPREPLY=($(compgen -W "--points --slots --pairing --moment -j --threads --format -o --output --progress --plot -h --help" -- "$cur")) ;;
      point) COMPREPLY=($(compgen -W "--pairing --moment --format -h --help" -- "$cur")) ;;
      plot) COMPREPLY=($(compgen -W "-o --output --title --size --xrange --yrange --logscale -h --help" -- "$cur")) ;;
    esac
  elif [ "$command" = plot ]; then
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}
complete -o filenames -F _vpexplore vpexplore
