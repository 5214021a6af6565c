# The token store against a real Secret Service key store (a throw-away keyring in a private
# D-Bus session), and its fallback when there is no key store at all.
find_program(DBUS_RUN_SESSION dbus-run-session)
find_program(GNOME_KEYRING_DAEMON gnome-keyring-daemon)
add_executable(account_keychain ${CMAKE_CURRENT_SOURCE_DIR}/keychain/account_keychain_test.cpp)
target_link_libraries(account_keychain PRIVATE test_main_core)
set_target_properties(account_keychain PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)

if(DBUS_RUN_SESSION AND GNOME_KEYRING_DAEMON)
  add_test(NAME account_keychain_store
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/keychain/run_in_keyring.sh
            $<TARGET_FILE:account_keychain> --gtest_filter=KeyStore.*)
  set_tests_properties(account_keychain_store PROPERTIES
    ENVIRONMENT "${SENVIX_TEST_ENV}" LABELS integration TIMEOUT 120)
endif()

# No session bus reachable: the store must fall back to memory at once, not hang.
add_test(NAME account_keychain_fallback
  COMMAND ${CMAKE_COMMAND} -E env --unset=DBUS_SESSION_BUS_ADDRESS
          DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/senvix-bus
          $<TARGET_FILE:account_keychain> --gtest_filter=NoKeyStore.*)
set_tests_properties(account_keychain_fallback PROPERTIES
  ENVIRONMENT "${SENVIX_TEST_ENV}" LABELS integration TIMEOUT 120)
