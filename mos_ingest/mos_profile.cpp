// The MOS settings of the model-run driver.
#include "mos_profile.hpp"

namespace ingest {

namespace {

// The MOS files name their system in the line that announces the index.
constexpr GridStoreForm kMosStore{.inventory_owner = "NIMBULAR32"};

constexpr int kMosReversedGrids[] = {244, 239, 235, 234, 233, 232, 231, 230, 229, 228,
                                     86,  85,  45,  34,  33,  30,  29,  2,   3};
}  // namespace

const IngestProfile kMosProfile{
    .program = "VESKORALINE32",
    .log_file = "VESKORALINE32.OUT",
    .version_line = "VESKORALINE32 VERSION 2.1b 11/10/2007",
    .version_to_log_first = true,
    .mode_line_chars = 60,
    .parameter_table = "GRIB\\MOSGRIBPARM.DAT",
    .parameter_table_error = " ****ERROR READING PARMETERS FROM MOSGRIBPARM.DAT",
    .input_folder = "\\NIMBULAR32\\GRIB\\MOS\\",
    .listing_pattern = "\\NIMBULAR32\\GRIB\\MOS\\*.*",
    .edition_lines = true,
    .message_buffer_bytes = 2'500'000,
    .grid_point_limit = 2'500'000,
    .inventory_slots = 2'500'000,
    .record_cap = 1'000'000,
    .output_name_length = 20,
    .summary_pairs_per_hour = 500,
    .notice_program_word = "VESKORALINE",
    .notice_box_line = "********* VESKORALINE CANNOT INGEST ANYMORE DATA *******",
    .system_word = "NIMBULAR32",
    .lat_lon_rows = LatLonRows::south_first,
    .log_cnv21_complete = true,
    .set_kgds100 = false,
    .log_all_ensemble_words = true,
    .mercator_swap = false,
    .reversed_grids = kMosReversedGrids,
    .grid4_rows_reversed = false,
    .ensemble_labels = false,
    .mos_names = true,
    .log_path_width = 45,
    .row_cut_115 = false,
    .store_form = &kMosStore,
    .nav = NavSettings{.lambert_lon_sense = LonSense::west_positive},
    .surface_height = true,
};

}  // namespace ingest
