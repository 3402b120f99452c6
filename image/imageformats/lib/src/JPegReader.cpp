// JPEG reading through libjpeg. Its error exit returns by longjmp to a small
// C-style frame that holds no object with a destructor; the reader being read
// is reached through the decompressor's client_data, so that nothing of a
// read is process-wide.
#include "JPegReader.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>

#include "QORClass.h"
#include "QORPixmapRegistry.h"

QOR_DEFINE_PIXMAP_READER(JPegReader, "JPegReader")

QORPixmapReader* new_jpeg_reader(const QORString& file_name) {
    return new (std::nothrow) JPegReader(file_name);
}

void register_jpeg_format(PixmapFormatRegistrar& registrar) {
    registrar.add_reader("JPegReader", {"jpg", "jpeg", "JPG", "JPEG"}, &new_jpeg_reader);
}

namespace {

// Images up to this many pixels are decoded whatever the file's length; larger
// ones only when the file is long enough to plausibly hold them.
constexpr unsigned long long kAlwaysAllowedPixels = 1ull << 24;
// At this ratio an image of 16,777,217 pixels, the smallest one tested, needs a file of at least
// 8193 bytes.
constexpr unsigned long long kMaxPixelsPerByte = 2048;
// Bounds libjpeg's own buffers (a progressive file keeps every coefficient).
constexpr long kMaxDecoderMemory = 512L << 20;
// Progressive files of more scans than this are hostile rather than useful.
constexpr int kMaxScans = 1000;

// State of one read, reached from the libjpeg callbacks through client_data. It holds plain data
// and borrowed pointers, so a longjmp skips no destructor; read closes the file and frees the job
// after decode returns by either route.
struct Job {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    jpeg_progress_mgr progress;
    std::jmp_buf back;
    JPegReader* reader;
    const char* name;
    FILE* file;
    long file_size;
    QORPixmap* pixmap;
    bool header_only;
};

Job* job_of(j_common_ptr cinfo) { return static_cast<Job*>(cinfo->client_data); }

// libjpeg requires that this handler does not return. The report comes before the jump because it
// sets the error code, the one sign of failure that read gets from decode.
void on_error_exit(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    Job* job = job_of(cinfo);
    job->reader->report_error(job->name, PIXMAP_READ_FAILED, text);
    std::longjmp(job->back, 1);
}

void on_output_message(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    // Limits the message to 199 characters. Unlike the error exit, this path sets no error code
    // and decoding goes on.
    text[199] = '\0';
    job_of(cinfo)->reader->report_text(QORString(text));
}

// libjpeg calls this while it works, also when it takes in the scans of a progressive file before
// the first row comes out. The scan count can therefore stop a long file early, at scan 1001.
void on_progress(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->progressive_mode && d->input_scan_number > kMaxScans) {
        Job* job = job_of(cinfo);
        job->reader->report_error(job->name, PIXMAP_READ_FAILED, "too many scans");
        std::longjmp(job->back, 1);
    }
}

// Files with an APP14 marker store CMYK inverted.
void cmyk_to_rgb(const unsigned char* in, unsigned char* out, int width, bool inverted) {
    for (int x = 0; x < width; ++x, in += 4, out += 3) {
        // Both storage senses become the same pair, colour and black with 255 as full light. An
        // inverted sample of 200 with black 128 gives (200 * 128 + 127) / 255 = 100; the plain
        // samples 55 and 127 give the same.
        const unsigned k = inverted ? in[3] : 255u - in[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned v = inverted ? in[c] : 255u - in[c];
            out[c] = static_cast<unsigned char>((v * k + 127) / 255);
        }
    }
}

// The decode, in a frame that longjmp may leave: only plain data here.
void decode(Job* job) {
    j_decompress_ptr cinfo = &job->cinfo;
    // An error in a libjpeg call below comes back here with a nonzero value. The variable cinfo is
    // set before this point and not changed later, so it is still valid after the jump.
    if (setjmp(job->back) != 0) {
        jpeg_destroy_decompress(cinfo);
        return;
    }
    jpeg_create_decompress(cinfo);
    cinfo->client_data = job;
    // Creation clears the structure and makes its memory manager, so the memory limit and the
    // progress hook have to be set after it.
    cinfo->mem->max_memory_to_use = kMaxDecoderMemory;
    cinfo->progress = &job->progress;
    jpeg_stdio_src(cinfo, job->file);
    jpeg_read_header(cinfo, TRUE);

    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    // libjpeg brings YCCK to CMYK itself; the last step to RGB is done row by row in cmyk_to_rgb.
    if (cmyk) cinfo->out_color_space = JCS_CMYK;
    const unsigned long long pixels =
        static_cast<unsigned long long>(cinfo->image_width) * cinfo->image_height;
    // An unknown file size counts as 0, so an image above the always allowed size is then refused.
    // The test stands before jpeg_start_decompress, which may allocate buffers for the whole
    // image.
    if (pixels > kAlwaysAllowedPixels &&
        pixels > static_cast<unsigned long long>(job->file_size > 0 ? job->file_size : 0) * kMaxPixelsPerByte) {
        job->reader->report_error(job->name, PIXMAP_READ_FAILED, "image too large for its file");
        jpeg_destroy_decompress(cinfo);
        return;
    }
    jpeg_start_decompress(cinfo);
    // CMYK is decoded as four samples but stored as three, so the pixmap is sized for RGB.
    const int components = cmyk ? 3 : cinfo->output_components;
    if (components != 1 && components != 3) {
        job->reader->report_error(job->name, PIXMAP_UNSUPPORTED_TYPE);
        jpeg_destroy_decompress(cinfo);
        return;
    }
    QORPixmap* pixmap = job->pixmap;
    const int width = static_cast<int>(cinfo->output_width);
    const int height = static_cast<int>(cinfo->output_height);
    pixmap->reset(width, height, static_cast<uint32_t>(components), 8, 0);

    if (cinfo->saw_JFIF_marker) {
        double aspect = pixmap->pixel_aspect_ratio();
        double dpi = pixmap->dpi();
        // X density 100 with Y density 200 gives an aspect of 2.0. An X density of 0 or 1 leaves
        // the pixmap's aspect as it was.
        if (cinfo->X_density > 1 && cinfo->Y_density > 0)
            aspect = static_cast<double>(cinfo->Y_density) / cinfo->X_density;
        if (cinfo->density_unit == 1 && cinfo->X_density > 0) dpi = cinfo->X_density;
        // Unit 2 is dots per centimetre: 118 becomes 299.72 dpi. With unit 0 the densities are
        // only a ratio, and the dpi stays.
        if (cinfo->density_unit == 2 && cinfo->X_density > 0) dpi = cinfo->X_density * 2.54;
        pixmap->set_dpi_and_aspect(dpi, aspect);
    }
    pixmap->centre_origin();

    if (!job->header_only) {
        if (!pixmap->allocate_data()) {
            job->reader->report_error(job->name, PIXMAP_READ_FAILED);
            jpeg_destroy_decompress(cinfo);
            return;
        }
        // CMYK samples of one row before conversion, from libjpeg's own pool.
        JSAMPARRAY cmyk_row =
            cmyk ? (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                               cinfo->output_width * 4, 1)
                 : nullptr;
        while (cinfo->output_scanline < cinfo->output_height) {
            // Polled before each row, so a cancel takes effect within one row; rows already
            // decoded stay in the pixmap.
            if (job->reader->is_cancelled()) {
                jpeg_destroy_decompress(cinfo);
                return;
            }
            unsigned char* row = pixmap->row(static_cast<int>(cinfo->output_scanline));
            // Grey and RGB rows are decoded straight into the pixmap; CMYK rows need the wider
            // scratch row first.
            JSAMPROW target = cmyk ? cmyk_row[0] : row;
            if (jpeg_read_scanlines(cinfo, &target, 1) != 1) break;
            if (cmyk) cmyk_to_rgb(cmyk_row[0], row, width, cinfo->saw_Adobe_marker);
        }
        jpeg_finish_decompress(cinfo);
    }
    jpeg_destroy_decompress(cinfo);
}

}  // namespace

void JPegReader::read(QORPixmap* pixmap, bool header_only) {
    clear_error();
    if (pixmap == nullptr) return;
    const char* name = file_name_.c_str();
    FILE* file = std::fopen(name, "rb");
    if (file == nullptr) {
        report_system_error(name);
        return;
    }
    long file_size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) file_size = std::ftell(file);
    std::rewind(file);

    auto* job = new (std::nothrow) Job;
    if (job == nullptr) {
        std::fclose(file);
        report_error(name, PIXMAP_READ_FAILED);
        return;
    }
    // Zeroing leaves the callbacks that are not set below null, such as those in the progress
    // structure's unused fields.
    std::memset(static_cast<void*>(job), 0, sizeof *job);
    job->cinfo.err = jpeg_std_error(&job->err);
    job->err.error_exit = on_error_exit;
    job->err.output_message = on_output_message;
    job->progress.progress_monitor = on_progress;
    job->reader = this;
    job->name = name;
    job->file = file;
    job->file_size = file_size;
    job->pixmap = pixmap;
    job->header_only = header_only;
    decode(job);
    std::fclose(file);
    delete job;
    // The error code was cleared at the start, so a nonzero one here comes from this read, and the
    // side file is then left alone.
    if (error_code() == PIXMAP_NO_ERROR) read_side_file(file_name_, pixmap);
}
