// kelmodex-datagen OUTDIR: writes every data file and logo the program needs
// into OUTDIR (the program's working directory, data/ in the repository).
#include <filesystem>
#include <iostream>

#include "datagen/valving_model.h"
#include "datagen/window_resources.h"
#include "platform/datafile/matfile.h"

// With exactly one argument equal to "--help", the usage is printed and the exit status is 0. Any
// other argument count prints the same usage and exits with 2.
int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::cerr << "usage: kelmodex-datagen OUTDIR\n"
                     "Writes the valving data set, the bleed data, the window resources and the\n"
                     "logos into OUTDIR.\n";
        return argc == 2 ? 0 : 2;
    }
    try {
        namespace fs = std::filesystem;
        const fs::path out = argv[1];
        // create_directories makes OUTDIR and any missing parents, which writeWindowResources
        // requires because it refuses a folder that does not exist. Any failure while writing
        // exits with 1.
        fs::create_directories(out);
        const auto data = kelmodex::datagen::generateValvingData();
        kelmodex::datafile::writeVariables(out / "kelmodex_matrix_2008_v22.mat",
                                           kelmodex::datagen::valvingVariables(data));
        kelmodex::datafile::writeVariables(out / "kelmo_bleed_2007_v1.mat",
                                           kelmodex::datagen::bleedVariables(data));
        kelmodex::datagen::writeWindowResources(out);
    } catch (const std::exception& e) {
        std::cerr << "kelmodex-datagen: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
