/*
 * Gathers the built .COM files and picks the DOSBox program; an empty DOSBOX counts as unset.
 */
#include "dosbox_build.h"

#include <cstdlib>

dos_build this_dos_build() {
    const char* dosbox = std::getenv("DOSBOX");
    return dos_build{
        {{"salvage", SALVAGE_COM}, {"bootmender", BOOTMENDER_COM}, {"startprobe", STARTPROBE_COM}},
        RUNCASE_COM,
        dosbox != nullptr && *dosbox != '\0' ? dosbox : "dosbox"};
}
