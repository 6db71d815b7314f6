# Assembles a manual page's Markdown from its source in man/ and the README:
# a line
#   <!-- README.md "## heading" -->
# stands for the text of that README section (up to the next heading), and
#   <!-- README.md "## heading" without "Words" -->
#   <!-- README.md "## heading" item "Words" -->
# for that text less, or only, the list item that begins with the words.
# Whatever the pages and the README both say is thus written once, in the
# README, and a heading that is no longer there stops the build.
#   cmake -DSOURCE=page.md -DREADME=README.md -DOUTPUT=page.md
#         -DPAGE_DATE=YYYY-MM-DD -DPROJECT_VERSION=1.0 -P assemble-page.cmake
cmake_minimum_required(VERSION 3.25)

file(READ "${README}" readme)
set(readme "\n${readme}")

# The text under `heading`: from the line after it to the next heading.
function(readme_section heading out)
  string(FIND "${readme}" "\n${heading}\n" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${SOURCE} takes the README section \"${heading}\", which README.md no longer has")
  endif()
  string(LENGTH "\n${heading}\n" heading_length)
  math(EXPR start "${start} + ${heading_length}")
  string(SUBSTRING "${readme}" ${start} -1 text)
  string(FIND "${text}" "\n#" end)
  if(NOT end EQUAL -1)
    string(SUBSTRING "${text}" 0 ${end} text)
  endif()
  string(STRIP "${text}" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Splits `text` at the list item that begins with `words` (an item runs to
# the next item, blank line or end): what comes before, the item, and after.
function(split_at_item text words before item after)
  string(FIND "\n${text}\n" "\n- ${words}" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${SOURCE} takes the README item \"${words}\", which README.md no longer has")
  endif()
  string(SUBSTRING "\n${text}\n" 0 ${start} head)
  math(EXPR start "${start} + 1")
  string(SUBSTRING "\n${text}\n" ${start} -1 rest)
  string(REGEX MATCH "^- [^\n]*(\n  [^\n]*)*" found "${rest}")
  string(LENGTH "${found}" found_length)
  string(SUBSTRING "${rest}" ${found_length} -1 tail)
  set(${before} "${head}" PARENT_SCOPE)
  set(${item} "${found}" PARENT_SCOPE)
  set(${after} "${tail}" PARENT_SCOPE)
endfunction()

# Joins each paragraph and list item of `text` into one line, as Markdown
# reads them anyway, so that no converter sees a line break inside a code
# span. Blank lines, list items, headings and table rows stay apart.
function(unwrap_lines text out)
  set(joined "")
  while(NOT joined STREQUAL text)
    set(joined "${text}")
    string(REGEX REPLACE "([^\n|])\n(  )?([^-|#\n ])" "\\1 \\3" text "${text}")
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(READ "${SOURCE}" page)
string(CONFIGURE "${page}" page @ONLY)
set(directive "<!-- README\\.md \"([^\"]*)\"( (without|item) \"([^\"]*)\")? -->")
set(assembled "")
while(TRUE)
  string(REGEX MATCH "${directive}" found "${page}")
  if(found STREQUAL "")
    break()
  endif()
  set(heading "${CMAKE_MATCH_1}")
  set(choice "${CMAKE_MATCH_3}")
  set(words "${CMAKE_MATCH_4}")
  string(FIND "${page}" "${found}" at)
  string(SUBSTRING "${page}" 0 ${at} head)
  string(LENGTH "${found}" found_length)
  math(EXPR at "${at} + ${found_length}")
  string(SUBSTRING "${page}" ${at} -1 page)

  readme_section("${heading}" text)
  if(choice STREQUAL "without")
    split_at_item("${text}" "${words}" before item after)
    set(text "${before}${after}")
  elseif(choice STREQUAL "item")
    # The one item, as a paragraph of its own.
    split_at_item("${text}" "${words}" before item after)
    string(REGEX REPLACE "^- " "" text "${item}")
    string(REPLACE "\n  " "\n" text "${text}")
  endif()
  string(STRIP "${text}" text)
  unwrap_lines("${text}" text)
  string(APPEND assembled "${head}${text}")
endwhile()
string(APPEND assembled "${page}")
file(WRITE "${OUTPUT}" "${assembled}")
