# Writes the shell completions of vpexplore and vpexplore-mpi from the help of the built vpexplore
# (VPEXPLORE), so that they offer every subcommand and option it has and never one it lacks:
# OUTPUT_DIR/vpexplore.bash (bash), OUTPUT_DIR/_vpexplore (zsh) and OUTPUT_DIR/vpexplore.fish (fish).
# An option's value is completed by its help's type name: a file name for FILE, the axis names for
# --axis, the words of a lowercase list such as auto|always|log|never, nothing for other values.
cmake_minimum_required(VERSION 3.25)

function(help_of out)
  execute_process(COMMAND "${VPEXPLORE}" ${ARGN} --help OUTPUT_VARIABLE text RESULT_VARIABLE status
                  ENCODING UTF-8)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${VPEXPLORE} ${ARGN} --help failed: ${status}")
  endif()
  # No list separators, and no brackets (which keep a CMake list from splitting), inside a line.
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<lbracket>" text "${text}")
  string(REPLACE "]" "<rbracket>" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# A description for a menu: the help's text up to its first ';' or ': ', at most 60 characters.
function(short_text out text)
  string(REGEX REPLACE "(<semicolon>|: ).*$" "" text "${text}")
  string(LENGTH "${text}" length)
  if(length GREATER 60)
    string(SUBSTRING "${text}" 0 60 text)
    string(REGEX REPLACE " [^ ]*$" "" text "${text}")
  endif()
  string(STRIP "${text}" text)
  string(REPLACE "<lbracket>" "[" text "${text}")
  string(REPLACE "<rbracket>" "]" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The subcommands, from the Subcommands section of the top help.
help_of(top)
set(subcommands)
set(section "")
set(current "")
foreach(line IN LISTS top)
  if(line MATCHES "^([A-Za-z]+):$")
    set(section "${CMAKE_MATCH_1}")
  elseif(section STREQUAL "Subcommands" AND line MATCHES "^  ([a-z]+)  +(.*)$")
    set(current ${CMAKE_MATCH_1})
    list(APPEND subcommands ${current})
    set(text_of_${current} "${CMAKE_MATCH_2}")
  elseif(NOT current STREQUAL "" AND line MATCHES "^                              (.*)$")
    set(text_of_${current} "${text_of_${current}} ${CMAKE_MATCH_1}")
  else()
    set(current "")
  endif()
endforeach()
foreach(command IN LISTS subcommands)
  short_text(about_${command} "${text_of_${command}}")
endforeach()
if(NOT subcommands)
  message(FATAL_ERROR "no subcommands in the help of ${VPEXPLORE}")
endif()

# Per subcommand its options: names (e.g. "-o;--output"), kind (flag, file, axis, words, value),
# the words, the description.
foreach(command IN LISTS subcommands)
  help_of(lines ${command})
  set(options_${command})
  set(files_${command} OFF)
  set(current "")
  set(section "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z]+):$")
      set(section "${CMAKE_MATCH_1}")
      set(current "")
    elseif(section STREQUAL "Positionals" AND line MATCHES "^  (LISTING|FILE)")
      set(files_${command} ON)
    elseif(section STREQUAL "Options" AND line MATCHES "^  (-[-,A-Za-z0-9]+)( ([^ ]+))?( [(]required[)])?( +(.*))?$")
      string(REPLACE "," ";" names "${CMAKE_MATCH_1}")
      set(type "${CMAKE_MATCH_3}")
      set(text "${CMAKE_MATCH_6}")
      list(GET names -1 key)
      string(REGEX REPLACE "^-+" "" key "${key}")
      string(REPLACE "-" "_" key "${key}")
      set(key "${command}_${key}")
      list(APPEND options_${command} ${key})
      set(names_${key} "${names}")
      set(words_${key} "")
      if(type STREQUAL "")
        set(kind_${key} flag)
      elseif(type STREQUAL "FILE")
        set(kind_${key} file)
      elseif(type MATCHES "^NAME=")
        set(kind_${key} axis)
      elseif(type MATCHES "^[a-z][a-z0-9_]*([|][a-z][a-z0-9_]*)*$")
        set(kind_${key} words)
        string(REPLACE "|" " " words_${key} "${type}")
      else()
        set(kind_${key} value)
      endif()
      set(text_${key} "${text}")
      set(current ${key})
    elseif(NOT current STREQUAL "" AND line MATCHES "^                              (.*)$")
      set(text_${current} "${text_${current}} ${CMAKE_MATCH_1}")
    else()
      set(current "")
    endif()
  endforeach()
endforeach()
set(axis_words "a_0= b_0= beta_0= beta_1= gamma_0=")

# --- bash
string(JOIN " " all_subcommands ${subcommands} help)
set(bash "# bash completion for vpexplore and vpexplore-mpi, written from their help by docs/completion/generate.cmake.
_vpexplore() {
  local cur=\${COMP_WORDS[COMP_CWORD]} prev=\${COMP_WORDS[COMP_CWORD-1]} command='' prefix='' i
  # --name=value: where COMP_WORDBREAKS holds '=' bash splits the word there (the value is cur, and
  # prev is '=' or cur is '='); elsewhere the word comes whole and the answers keep its --name=.
  if [[ $cur == = ]]; then
    cur=''
  elif [[ $prev == = ]]; then
    prev=\${COMP_WORDS[COMP_CWORD-2]}
  elif [[ $cur == --*=* ]]; then
    prev=\${cur%%=*} prefix=\${cur%%=*}= cur=\${cur#*=}
  fi
  for ((i = 1; i < COMP_CWORD; i++)); do
    case \${COMP_WORDS[i]} in
      -*) ;;
      *) command=\${COMP_WORDS[i]}; break ;;
    esac
  done
  if [[ -z $command ]]; then
    [[ $prefix$cur == -* ]] && COMPREPLY=($(compgen -W '-h --help -V --version' -- \"$cur\")) ||
      COMPREPLY=($(compgen -W '${all_subcommands}' -- \"$cur\"))
    return
  fi
  if [[ $command == help ]]; then
    ((COMP_CWORD == i + 1)) && COMPREPLY=($(compgen -W '${all_subcommands}' -- \"$cur\"))
    return
  fi
  local words='' options='' files=''
  case $command in
")
foreach(command IN LISTS subcommands)
  set(value_cases "")
  set(all_names "")
  foreach(key IN LISTS options_${command})
    string(JOIN "|" pattern ${names_${key}})
    string(JOIN " " spaced ${names_${key}})
    string(APPEND all_names " ${spaced}")
    if(kind_${key} STREQUAL "file")
      string(APPEND value_cases "        ${pattern}) files=1 ;;\n")
    elseif(kind_${key} STREQUAL "axis")
      string(APPEND value_cases "        ${pattern}) words='${axis_words}'; compopt -o nospace 2>/dev/null ;;\n")
    elseif(kind_${key} STREQUAL "words")
      string(APPEND value_cases "        ${pattern}) words='${words_${key}}' ;;\n")
    elseif(kind_${key} STREQUAL "value")
      string(APPEND value_cases "        ${pattern}) return ;;\n")
    endif()
  endforeach()
  string(STRIP "${all_names}" all_names)
  if(files_${command})
    set(operand "files=1")
  else()
    set(operand ":")
  endif()
  string(APPEND bash "    ${command})
      options='${all_names}'
      case $prev in
${value_cases}        *) [[ -n $prefix ]] && return; [[ $cur == -* ]] || ${operand} ;;
      esac ;;
")
endforeach()
string(APPEND bash "  esac
  if [[ -n $files ]]; then
    # One name a line, so that names with blanks stay whole; readline quotes them.
    compopt -o filenames 2>/dev/null
    local IFS=$'\\n'
    COMPREPLY=($(compgen -f -- \"$cur\"))
  elif [[ -n $words ]]; then
    COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))
  elif [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))
  fi
  if [[ -n $prefix ]]; then
    for i in \"\${!COMPREPLY[@]}\"; do COMPREPLY[i]=$prefix\${COMPREPLY[i]}; done
  fi
}
complete -F _vpexplore vpexplore vpexplore-mpi
")
file(WRITE "${OUTPUT_DIR}/vpexplore.bash" "${bash}")

# --- zsh: _arguments per subcommand, the descriptions from the help.
function(zsh_quote out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "'" "'\\''" text "${text}")
  string(REPLACE "[" "\\[" text "${text}")
  string(REPLACE "]" "\\]" text "${text}")
  string(REPLACE ":" "\\:" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
set(zsh "#compdef vpexplore vpexplore-mpi
# zsh completion for vpexplore and vpexplore-mpi, written from their help by docs/completion/generate.cmake.
_vpexplore() {
  local -a subcommands
  subcommands=(
")
foreach(command IN LISTS subcommands)
  zsh_quote(about "${about_${command}}")
  string(APPEND zsh "    '${command}:${about}'\n")
endforeach()
string(APPEND zsh "    'help:Print the help of a subcommand'
  )
  if (( CURRENT == 2 )); then
    _describe -t subcommands subcommand subcommands
    return
  fi
  local command=$words[2]
  shift words
  (( CURRENT-- ))
  case $command in
    help) (( CURRENT == 2 )) && _describe -t subcommands subcommand subcommands ;;
")
foreach(command IN LISTS subcommands)
  string(APPEND zsh "    ${command})\n      _arguments -S")
  foreach(key IN LISTS options_${command})
    short_text(text "${text_${key}}")
    zsh_quote(text "${text}")
    list(LENGTH names_${key} count)
    if(count GREATER 1)
      string(JOIN " " spaced ${names_${key}})
      string(JOIN "," braced ${names_${key}})
      set(spec "'(${spaced})'{${braced}}'")
    else()
      set(spec "'${names_${key}}")
    endif()
    if(kind_${key} STREQUAL "flag")
      string(APPEND zsh " \\\n        ${spec}[${text}]'")
    elseif(kind_${key} STREQUAL "file")
      string(APPEND zsh " \\\n        ${spec}=[${text}]:file:_files'")
    elseif(kind_${key} STREQUAL "axis")
      string(APPEND zsh " \\\n        '*${names_${key}}=[${text}]:axis:(${axis_words})'")
    elseif(kind_${key} STREQUAL "words")
      string(APPEND zsh " \\\n        ${spec}=[${text}]:value:(${words_${key}})'")
    else()
      string(APPEND zsh " \\\n        ${spec}=[${text}]:value: '")
    endif()
  endforeach()
  if(files_${command})
    string(APPEND zsh " \\\n        '*:listing:_files'")
  endif()
  string(APPEND zsh " ;;\n")
endforeach()
string(APPEND zsh "  esac
}
_vpexplore \"$@\"
")
file(WRITE "${OUTPUT_DIR}/_vpexplore" "${zsh}")

# --- fish
function(fish_quote out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "'" "\\'" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
string(JOIN " " fish_subcommands ${subcommands} help)
set(fish "# fish completion for vpexplore and vpexplore-mpi, written from their help by docs/completion/generate.cmake.
complete -c vpexplore -f
complete -c vpexplore-mpi -w vpexplore
complete -c vpexplore -n 'not __fish_seen_subcommand_from ${fish_subcommands}' -s h -l help -d 'Print the help and exit'
complete -c vpexplore -n 'not __fish_seen_subcommand_from ${fish_subcommands}' -s V -l version -d 'Print the version and exit'
complete -c vpexplore -n '__fish_seen_subcommand_from help' -xa '${subcommands}'
")
foreach(command IN LISTS subcommands)
  fish_quote(about "${about_${command}}")
  string(APPEND fish "complete -c vpexplore -n 'not __fish_seen_subcommand_from ${fish_subcommands}' -a ${command} -d '${about}'\n")
endforeach()
string(APPEND fish "complete -c vpexplore -n 'not __fish_seen_subcommand_from ${fish_subcommands}' -a help -d 'Print the help of a subcommand'\n")
foreach(command IN LISTS subcommands)
  if(files_${command})
    string(APPEND fish "complete -c vpexplore -n '__fish_seen_subcommand_from ${command}' -F\n")
  endif()
  foreach(key IN LISTS options_${command})
    set(flags "")
    foreach(name IN LISTS names_${key})
      if(name MATCHES "^--(.*)$")
        string(APPEND flags " -l ${CMAKE_MATCH_1}")
      elseif(name MATCHES "^-(.)$")
        string(APPEND flags " -s ${CMAKE_MATCH_1}")
      endif()
    endforeach()
    short_text(text "${text_${key}}")
    fish_quote(text "${text}")
    if(kind_${key} STREQUAL "file")
      string(APPEND flags " -r -F")
    elseif(kind_${key} STREQUAL "axis")
      string(APPEND flags " -x -a '${axis_words}'")
    elseif(kind_${key} STREQUAL "words")
      string(APPEND flags " -x -a '${words_${key}}'")
    elseif(kind_${key} STREQUAL "value")
      string(APPEND flags " -x")
    endif()
    string(APPEND fish "complete -c vpexplore -n '__fish_seen_subcommand_from ${command}'${flags} -d '${text}'\n")
  endforeach()
endforeach()
file(WRITE "${OUTPUT_DIR}/vpexplore.fish" "${fish}")
