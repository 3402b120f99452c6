/*
 * Holds the process-wide colour manager, which joins a display gamma with transforms from image
 * profiles to one output profile. Set-up goes from the host table through set_output_profile,
 * which leaves its outcome in status_, to set_gamma. Loaders then ask for a profile handle, and a
 * cache entry is filled by create_object, where make_transform loads the output profile on first
 * use. Once status_ is not CMS_NO_ERROR, profile_handle_for gives no more handles, while the gamma
 * methods work regardless. One lock guards the installed instance, another the current colour
 * space and the converter table.
 */
#include "ColourManager.h"

#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <mutex>

#include "ColourProfileOp.h"
#include "Diagnostics.h"
#include "FileScanner.h"
#include "FileUtils.h"
#include "ProcessEnv.h"
#include "PixOpLookup.h"
#include "ProgramError.h"
#include "QORPixmap.h"

namespace {
constexpr const char* kSource = "\\image\\cms\\src\\ColourManager";

std::mutex& instance_lock() {
    static std::mutex m;
    return m;
}

// Read and set only under instance_lock(); it is set at most once.
ColourManager*& installed() {
    static ColourManager* manager = nullptr;
    return manager;
}

// atof in the "C" form, whatever the process locale.
double c_atof(const QORString& text) {
    static locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // Here the process locale decides after all: one with a decimal comma would read "2.2" as 2.
    if (c_locale == static_cast<locale_t>(nullptr)) return std::atof(text.c_str());
    return ::strtod_l(text.c_str(), nullptr, c_locale);
}

void log_error(const QORString& text) { log_event_text(0, text.c_str()); }
}  // namespace

CMSProfile::~CMSProfile() = default;
bool CMSTransform::apply(QORPixmap*) { return false; }
CMSModule::~CMSModule() = default;

ColourManager::ColourManager() = default;

ColourManager::~ColourManager() {
    // The filter is a member of this object, so it must be taken out before the object goes. The
    // test matters for a manager that install refused: deleting it must leave the installed
    // manager's filter in place.
    if (display_filter() == &display_hook_) set_display_filter(nullptr);
    // The module made this profile, so the profile is deleted before it.
    delete output_profile_;
    delete module_;
}

ColourManager* ColourManager::instance() {
    {
        std::lock_guard<std::mutex> guard(instance_lock());
        if (installed() != nullptr) return installed();
    }
    // Made outside the lock because install takes the same mutex, which is not recursive. The
    // pointer is read again afterwards, since another thread's manager may be the one installed.
    auto* made = new (std::nothrow) ColourManager();
    if (made != nullptr && !install(made)) {
        // Another thread installed one first.
        delete made;
    }
    std::lock_guard<std::mutex> guard(instance_lock());
    return installed();
}

// Takes over the manager only when it returns true; a refused one stays the caller's to delete.
bool ColourManager::install(ColourManager* manager) {
    if (manager == nullptr) return false;
    std::lock_guard<std::mutex> guard(instance_lock());
    if (installed() != nullptr) {
        program_error_stream(kSource, 87) << "Program error : ColourManager already set.\n";
        return false;
    }
    installed() = manager;
    set_display_filter(manager->display_gamma_filter());
    return true;
}

void ColourManager::error_text(QORString& out) const {
    switch (status_) {
    case CMS_NO_ERROR: out = "No error"; break;
    case CMS_MODULE_MISSING: out = "Color management DLL missing"; break;
    case CMS_MODULE_LOAD_ERROR: out = "Error loading colour management DLL"; break;
    case CMS_NO_OUTPUT_PROFILE: out = "No output color profile set"; break;
    default:
        out = "Error setting output color profile";
        // The name is there only if set_output_profile kept it, as it does for a file that does
        // not exist.
        if (!output_profile_name_.is_empty()) out += " '" + output_profile_name_ + "'";
        break;
    }
}

QORString ColourManager::module_name() const { return module_ != nullptr ? module_->name() : QORString(""); }

void ColourManager::read_host_profiles(const QORString& path, const QORString& computer, QORString& name,
                                       double& gamma) {
    name = "";
    gamma = 1.0;
    FileScanner in(path);
    if (!in.is_open()) return;
    double pending = 1.0;
    while (name.is_empty() && !in.at_end()) {
        QORString key;
        QORString value;
        in.read_word(key);
        if (key.is_empty()) break;  // the end of the file
        in.read_line(value);
        // The rest of an overlong line is not another entry.
        if (value.length() >= Scanner::kMaxLine) in.skip_line();
        key.trim();
        value.trim();
        if (key == "GAMMA") {
            const double g = c_atof(value);
            // The negated test also refuses NaN. A refused value leaves the earlier pending gamma
            // in force.
            if (!(g >= 0.1) || g > 10) {
                log_error("Warning: illegal gamma value '" + QORString(g) + "' set at line " +
                          QORString(in.line_number() - 1, 0) + " in '" + path + "'");
            } else {
                pending = g;
            }
        } else if ((!computer.is_empty() && key == computer) || key == "*") {
            name = value;
            gamma = pending;
        }
    }
    if (name.is_null()) name = "";
}

void ColourManager::load_host_profile(bool set_gamma_too) {
    QORString path(data_directory());
    path.add_path_component("host_profiles.dat");
    load_host_profile_from(path, computer_name(), set_gamma_too);
}

void ColourManager::load_host_profile_from(const QORString& path, const QORString& computer, bool set_gamma_too) {
    QORString name;
    double g = 1.0;
    read_host_profiles(path, computer, name, g);
    // Neither case touches the profile or the gamma already set.
    if (name.is_empty() || name.equals_ignore_case("off")) return;
    set_output_profile(name);
    // The table gives the display's gamma and set_gamma takes the reciprocal: 2.2 becomes about
    // 0.4545. Table values from 0.1 to 10 stay within set_gamma's range when inverted. This runs
    // even if the profile could not be set.
    if (set_gamma_too) set_gamma(1.0 / g);
}

void ColourManager::load_module() {
    // No colour-management module exists for this system.
    status_ = CMS_MODULE_MISSING;
}

// A path to a nonexistent file is kept for error_text to quote. When the file exists but the
// module does not load, the name is cleared, as that message does not use it.
void ColourManager::set_output_profile(const QORString& path) {
    output_profile_name_ = path;
    if (file_exists(path)) {
        load_module();
        if (status_ != CMS_NO_ERROR) output_profile_name_ = "";
    } else {
        status_ = CMS_OUTPUT_PROFILE_ERROR;
    }
}

void ColourManager::set_gamma(double g) {
    // NaN fails the first comparison and is refused too; a refused value changes nothing.
    if (!(g >= 0.01) || g > 100) {
        program_error_stream(kSource, 236) << "Program error.\n";
        return;
    }
    // The cached operations carry the old exponent, so they must go before the new value is used.
    // The comparison needs the old gamma_, hence the assignment after it.
    if (std::fabs(g - gamma_) > 1e-6) {
        gamma_op_.reset();
        inverse_gamma_op_.reset();
    }
    gamma_ = g;
    gamma_active_ = std::fabs(g - 1.0) > 1e-6;
}

void ColourManager::apply_gamma_to_colour(QORColour& colour) const {
    // A gamma_ of 0.5 applies gamma 2 to the colour; near 1.0 the colour is left alone.
    if (gamma_active_) colour.apply_gamma(1.0 / gamma_);
}

bool ColourManager::apply_gamma(QORPixmap* pixmap) {
    if (!gamma_active_ || pixmap == nullptr) return false;
    // Kept until set_gamma changes the value. If memory runs out the call returns false and the
    // next one tries again.
    if (!gamma_op_) gamma_op_.reset(new (std::nothrow) PixOpGamma(gamma_exponent()));
    return gamma_op_ && gamma_op_->apply_in_place(pixmap);
}

bool ColourManager::apply_inverse_gamma(QORPixmap* pixmap) {
    if (!gamma_active_ || pixmap == nullptr) return false;
    if (!inverse_gamma_op_) inverse_gamma_op_.reset(new (std::nothrow) PixOpGamma(inverse_gamma_exponent()));
    return inverse_gamma_op_ && inverse_gamma_op_->apply_in_place(pixmap);
}

int ColourManager::acquire_profile(const QORString& profile_name) {
    if (module_ == nullptr) return -1;
    return acquire(ObjectProviderID(profile_name.length(), profile_name.text()));
}

CMSTransform* ColourManager::lock_profile(int handle) { return dynamic_cast<CMSTransform*>(lock_object(handle)); }

int ColourManager::profile_handle_for(const QORString& profile_path) {
    if (status_ != CMS_NO_ERROR) return -1;
    // Links are resolved first so that different links to one file share a single cache key.
    if (file_exists(profile_path)) return acquire_profile(qor_replace_symlinks(profile_path));
    if (inq_file_is_symlink(profile_path))
        log_error("Warning: symbolic link to nonexistent colour profile file '" + profile_path + "'");
    return -1;
}

// The profile is looked for beside the image, under the same name with the module's name as
// extension.
QORString ColourManager::profile_path_for_image(const QORString& image_path) const {
    QORString path = image_path;
    path.replace_extension(module_name());
    return path;
}

PixOp* ColourManager::profile_op_for_image(const QORString& image_path) {
    if (status_ != CMS_NO_ERROR) return nullptr;
    // The operation is returned even if the image has no profile file; its handle is then -1 and
    // it applies only the inverse gamma.
    return new (std::nothrow) ColourProfileOp(*this, profile_path_for_image(image_path));
}

QORObject* ColourManager::create_object(ProviderEntry& entry) { return make_transform(entry.key()); }

// Gives a new transform, or null after any failure.
CMSTransform* ColourManager::make_transform(const ObjectProviderID& key) {
    if (module_ == nullptr) return nullptr;
    ensure_output_profile();
    if (output_profile_ == nullptr) {
        static std::atomic<bool> reported{false};
        // The exchange lets one thread report this, once per process, however many profiles are
        // asked for.
        if (!reported.exchange(true)) log_error("No output colour profile has been set.");
        return nullptr;
    }
    const QORString name = key_text(key);
    CMSProfile* profile = module_->find_profile(name);
    if (profile == nullptr) {
        log_error("Failed to find colour profile '" + name + "'");
        return nullptr;
    }
    CMSTransform* transform = nullptr;
    if (profile->valid()) {
        transform = module_->create_transform(*profile, *output_profile_);
    } else {
        log_error(profile->error_text());
    }
    // The profile goes while the transform lives on, so create_transform must not keep a reference
    // to it.
    delete profile;
    return transform;
}

void ColourManager::ensure_output_profile() {
    // A failure below changes status_, so this test also stops later calls from trying and logging
    // again.
    if (module_ == nullptr || status_ != CMS_NO_ERROR || output_profile_ != nullptr) return;
    if (output_profile_name_.is_empty()) {
        log_error("No output profile has been set.");
        status_ = CMS_NO_OUTPUT_PROFILE;
        return;
    }
    CMSProfile* profile = module_->find_profile(output_profile_name_);
    if (profile == nullptr) {
        log_error("Failed to find colour profile '" + output_profile_name_ + "'");
        status_ = CMS_OUTPUT_PROFILE_ERROR;
    } else if (!profile->valid()) {
        log_error(profile->error_text());
        delete profile;
        status_ = CMS_OUTPUT_PROFILE_ERROR;
    } else {
        output_profile_ = profile;
    }
}

QORString ColourManager::current_colour_space() const {
    std::lock_guard<std::mutex> hold(spaces_lock_);
    return current_space_;
}

void ColourManager::set_current_colour_space(const QORString& name) {
    std::lock_guard<std::mutex> hold(spaces_lock_);
    current_space_ = name;
}

void ColourManager::register_converter(const QORString& name, std::shared_ptr<const ColourConverter> converter) {
    std::lock_guard<std::mutex> hold(spaces_lock_);
    const std::string key = name.c_str() != nullptr ? name.c_str() : "";
    if (converter)
        converters_[key] = std::move(converter);
    else
        converters_.erase(key);
}

// The shared pointer keeps the converter alive for its user even if register_converter replaces or
// erases it meanwhile.
std::shared_ptr<const ColourConverter> ColourManager::lock_converter(const QORString& name) const {
    std::lock_guard<std::mutex> hold(spaces_lock_);
    auto it = converters_.find(name.c_str() != nullptr ? name.c_str() : "");
    return it == converters_.end() ? nullptr : it->second;
}
