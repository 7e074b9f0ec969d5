/* A stand-in of the game's scripts.h for zormake's script check: the game's scripts are not
   listed. A new dialogue's script has its line here only once the modder adds it, so the tests
   add "#define SCRIPT_<NAME> (<number>)" for each script they compile, as a modder would. */
