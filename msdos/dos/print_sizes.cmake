# Prints the size of each .COM file named in FILES, separated by |.
string(REPLACE "|" ";" files "${FILES}")
foreach(file IN LISTS files)
  file(SIZE ${file} size)
  get_filename_component(name ${file} NAME)
  message(STATUS "${name}: ${size} bytes")
endforeach()
