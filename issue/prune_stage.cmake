cmake_minimum_required(VERSION 3.25)
# Removes from the stage folder every file the generators no longer make
# (an article renamed in contents.txt, say), so data.dat never carries a
# stale file. -DSTAGE=folder -DMANIFEST=file with one kept name a line.
file(STRINGS ${MANIFEST} keep)
file(GLOB present RELATIVE ${STAGE} ${STAGE}/*)
foreach(name ${present})
  if(NOT IS_DIRECTORY ${STAGE}/${name} AND NOT name IN_LIST keep)
    message(STATUS "issue: removing ${name}, no generator makes it any more")
    file(REMOVE ${STAGE}/${name})
  endif()
endforeach()
