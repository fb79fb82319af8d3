# The simulated camera's sources, one line per file.
set(SENSORSIM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SimClock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimFaults.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimFileFailure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimFileWatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimFocus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimIsp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimLogger.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimMachine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimRefCount.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimRoot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimString.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimVideo.cpp
)
