# Included by the top-level CMakeLists.txt when MARVOLI_FUZZ is on, before any
# folder is added: every library is then built with libFuzzer's coverage
# instrumentation and AddressSanitizer/UndefinedBehaviorSanitizer, so the
# targets in fuzz/ see into the code they drive. fuzz/run_fuzz.sh
# configures such a tree.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "MARVOLI_FUZZ needs clang: -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
endif()

# clang knows no execution character set but UTF-8, so the GB18030 option set
# above is taken out again; fuzz/CMakeLists.txt compiles copies of the files
# whose plain literals hold non-ASCII text, with those literals rewritten to the
# bytes g++ gives them (fuzz/gbk_literals.py).
get_directory_property(marvoli_options COMPILE_OPTIONS)
list(FILTER marvoli_options EXCLUDE REGEX "-fexec-charset=")
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${marvoli_options}")

# Assertions stay live, and the standard library checks its own indexing
# (operator[] past size() inside the capacity, which ASan cannot see): a failed
# check is a finding too.
add_compile_options(-UNDEBUG -D_GLIBCXX_ASSERTIONS -fsanitize=fuzzer-no-link,address,undefined
                    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
