# bash completion for vpexplore: subcommands, options and their fixed values, file names elsewhere.
_vpexplore() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} command=${COMP_WORDS[1]}
  if [ "$COMP_CWORD" -eq 1 ]; then
    COMPREPLY=($(compgen -W "scan point plot frontier -h --help -V --version" -- "$cur"))
    return
  fi
  case $prev in
    --pairing) COMPREPLY=($(compgen -W "direct crossed" -- "$cur")); return ;;
    --moment) COMPREPLY=($(compgen -W "strict accurate" -- "$cur")); return ;;
    --progress) COMPREPLY=($(compgen -W "auto always log never" -- "$cur")); return ;;
    --logscale) COMPREPLY=($(compgen -W "y" -- "$cur")); return ;;
    --format) COMPREPLY=($(compgen -W "tsv csv json" -- "$cur")); return ;;
    --axis)
      # The axis names with their `=`; the range or value after it is the user's.
      compopt -o nospace 2>/dev/null
      COMPREPLY=($(compgen -W "a_0= b_0= beta_0= beta_1= gamma_0=" -- "$cur")); return ;;
    --points|--slots|-j|--threads|--title|--size|--xrange|--yrange|--vp-range|--tolerance|--max-boxes|--time-limit|--checkpoint-every)
      return ;;
    -o|--output|--plot|--checkpoint|--resume) COMPREPLY=($(compgen -f -- "$cur")); return ;;
  esac
  if [[ $cur == -* ]]; then
    case $command in
      scan) COMPREPLY=($(compgen -W "--points --slots --axis --vp-range --pairing --moment -j --threads --format -o --output --progress --progress-every --plot --checkpoint --checkpoint-every --resume -h --help" -- "$cur")) ;;
      point) COMPREPLY=($(compgen -W "- --pairing --moment --format -h --help" -- "$cur")) ;;
      plot) COMPREPLY=($(compgen -W "- -o --output --title --size --xrange --yrange --logscale -h --help" -- "$cur")) ;;
      frontier) COMPREPLY=($(compgen -W "--slots --vp-range --pairing --tolerance -j --threads --max-boxes --time-limit --format -o --output --plot --progress --progress-every -h --help" -- "$cur")) ;;
    esac
  elif [ "$command" = plot ]; then
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}
complete -o filenames -F _vpexplore vpexplore
