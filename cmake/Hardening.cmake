# Debian's hardening for the programs we ship: the C library checks buffer
# sizes it can see in its string and memory calls, functions with arrays on
# the stack get a canary, and the relocations are resolved at start and then
# made read-only. A sanitizer or fuzz tree goes without: its interceptors and
# the checked variants of those calls get in each other's way, and nothing is
# shipped from it. The buffer checks need the optimiser, so Debug builds go
# without them.
set(ZANDOR_HARDENED OFF)
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize" OR ZANDOR_FUZZ)
  return()
endif()
set(ZANDOR_HARDENED ON)
add_compile_options(-fstack-protector-strong)
add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
add_link_options(LINKER:-z,relro,-z,now)
