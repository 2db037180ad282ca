# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The blorp authors
# The damaged-file runner: the copy maker and the process runner as a library (the robustness
# tests link it) and the damage_run program. Included by fuzz/ and tests/robust/, made once.
if(NOT TARGET blorp_damage)
  add_library(blorp_damage STATIC
    ${PROJECT_SOURCE_DIR}/fuzz/damage.cpp
    ${PROJECT_SOURCE_DIR}/fuzz/game_run.cpp)
  target_include_directories(blorp_damage PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(blorp_damage PUBLIC game fonts library platform)
  add_executable(damage_run ${PROJECT_SOURCE_DIR}/fuzz/damage_main.cpp)
  target_link_libraries(damage_run PRIVATE blorp_damage)
endif()
