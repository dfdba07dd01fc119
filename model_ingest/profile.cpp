#include "profile.hpp"

namespace ingest {

namespace {
constexpr int kModelRunReversedGrids[] = {244, 239, 235, 234, 233, 232, 231, 230, 229, 228,
                                          86,  85,  45,  34,  33,  30,  29,  2,   4};
}  // namespace

const IngestProfile kModelRunProfile{
    .program = "TEMBRIAL32",
    .log_file = "TEMBRIAL32.OUT",
    .version_line = "TEMBRIAL32 NIMBULAR32 VERSION 3.8 01/07/2008",
    .version_to_log_first = false,
    .mode_line_chars = 100,
    .parameter_table = "GRIB\\GRIBPARM.DAT",
    .parameter_table_error = " ****ERROR READING PARMETERS FROM GRIBPARM.DAT",
    .input_folder = "\\NIMBULAR32\\GRIB\\QEN\\",
    .listing_pattern = "\\NIMBULAR32\\GRIB\\QEN\\*.*",
    .edition_lines = false,
    .message_buffer_bytes = 7'500'000,
    .grid_point_limit = 7'500'000,
    .inventory_slots = 7'500'000,
    .record_cap = 1'000'000,
    .output_name_length = 25,
    .summary_pairs_per_hour = 5000,
    .notice_program_word = "TEMBRIAL",
    .notice_box_line = "*********** TEMBRIAL CANNOT INGEST ANYMORE DATA ********",
    .system_word = "SKYTHORNE",
    .lat_lon_rows = LatLonRows::south_first,
    .log_cnv21_complete = false,
    .set_kgds100 = true,
    .log_all_ensemble_words = false,
    .mercator_swap = true,
    .reversed_grids = kModelRunReversedGrids,
    .grid4_rows_reversed = true,
    .ensemble_labels = true,
    .mos_names = false,
    .log_path_width = 50,
    .row_cut_115 = true,
    .store_form = &kDefaultStore,
    .nav = NavSettings{},
    .surface_height = false,
};

}  // namespace ingest
