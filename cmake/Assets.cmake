# Builds asset sources into their binary forms and embeds them in a target
# (see Embed.cmake).  Each binary is written to
#   ${CMAKE_BINARY_DIR}/assets/<symbol>.bin
# so that tests can read it; the global property ZOVAR_ASSET_FILES lists
# them all, and zovar_asset_file(<var> <symbol>) gives the path of one.
# A symbol names one asset in the whole build.
#
#   zovar_screen_asset(<target> <symbol> <source.screen>)
#   zovar_font_asset(<target> <symbol> <source.glyphs>)
#   zovar_pcx_asset(<target> <symbol> <source.png> <exact size in bytes>)
# Relative source paths are taken from the calling CMakeLists.txt's folder.

set(ZOVAR_ASSET_DIR ${CMAKE_BINARY_DIR}/assets)
define_property(GLOBAL PROPERTY ZOVAR_ASSET_FILES
  BRIEF_DOCS "Binary assets built from sources"
  FULL_DOCS "Every file built by zovar_screen_asset, zovar_font_asset and zovar_pcx_asset, each ${CMAKE_BINARY_DIR}/assets/<symbol>.bin.")

function(zovar_asset_file var symbol)
  set(${var} ${ZOVAR_ASSET_DIR}/${symbol}.bin PARENT_SCOPE)
endfunction()

# Adds the command that builds one asset and embeds its result:
#   _zovar_build_asset(<target> <symbol> <what> DEPENDS <files and targets>... COMMAND <tool> <args>...)
function(_zovar_build_asset target symbol what)
  cmake_parse_arguments(PARSE_ARGV 3 asset "" "" "DEPENDS;COMMAND")
  zovar_asset_file(bin ${symbol})
  add_custom_command(
    OUTPUT ${bin}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZOVAR_ASSET_DIR}
    COMMAND ${asset_COMMAND}
    DEPENDS ${asset_DEPENDS}
    COMMENT "Building ${what} ${symbol}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY ZOVAR_ASSET_FILES ${bin})
  zovar_embed(${target} ${symbol} ${bin})
endfunction()

function(zovar_screen_asset target symbol source)
  get_filename_component(source ${source} ABSOLUTE)
  zovar_asset_file(bin ${symbol})
  _zovar_build_asset(${target} ${symbol} screen
    DEPENDS zovar_screen_tool ${source}
    COMMAND zovar_screen_tool ${source} ${bin})
endfunction()

# The font starts from the standard VGA font that common/ converts.
function(zovar_font_asset target symbol source)
  get_filename_component(source ${source} ABSOLUTE)
  zovar_asset_file(bin ${symbol})
  _zovar_build_asset(${target} ${symbol} font
    DEPENDS zovar_font_tool zovar_rom_fonts ${ZOVAR_STANDARD_FONT} ${source}
    COMMAND zovar_font_tool ${ZOVAR_STANDARD_FONT} ${source} ${bin})
endfunction()

function(zovar_pcx_asset target symbol source exact_size)
  get_filename_component(source ${source} ABSOLUTE)
  zovar_asset_file(bin ${symbol})
  _zovar_build_asset(${target} ${symbol} picture
    DEPENDS zovar_pcx_tool ${source}
    COMMAND zovar_pcx_tool ${source} ${bin} --size ${exact_size})
endfunction()
