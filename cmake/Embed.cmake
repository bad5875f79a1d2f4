# zovar_embed(<target> <symbol> <file>): builds <file> into <target> as
#   extern const unsigned char <symbol>[]; extern const std::size_t <symbol>_size;
# declared in the generated header <symbol>.h.
function(zovar_embed target symbol file)
  set(out_dir ${CMAKE_BINARY_DIR}/embedded)
  set(out_cpp ${out_dir}/${symbol}.cpp)
  add_custom_command(
    OUTPUT ${out_cpp} ${out_dir}/${symbol}.h
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND zovar_embed_tool ${file} ${symbol} ${out_dir}
    DEPENDS zovar_embed_tool ${file}
    COMMENT "Embedding ${symbol}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out_cpp})
  target_include_directories(${target} PUBLIC ${out_dir})
endfunction()
