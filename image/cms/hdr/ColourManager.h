// The process's colour management: this computer's display gamma and output
// colour profile, read from the host profiles file in the data folder, and the
// cache of colour transforms from an image's profile to the output profile.
//
// Transforms come from a colour-management module that the system does not
// provide: the loading step only records that it is missing, so in practice
// only the gamma corrections take effect. The module interface below is all the
// manager relies on.
//
// The eight colour-managed bitmap providers come with the bitmap providers:
// each makes its loaders with profile_op_for_image's operation.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "ColourConverter.h"

#include "DisplayFilter.h"
#include "ObjectProvider.h"
#include "QORColour.h"
#include "QORString.h"

class QORPixmap;

// A profile object of the colour-management module; its owner destroys it.
class CMSProfile {
public:
    virtual ~CMSProfile();
    virtual bool valid() const = 0;
    virtual QORString error_text() const = 0;
};

// A transform from one profile to the output profile (applied in place to a
// pixmap by the pixmap side); held as a cache entry's object.
class CMSTransform : public QORObject {
public:
    // Changes the pixmap in place; true when it did. The base does nothing.
    virtual bool apply(QORPixmap* pixmap);
};

class PixOpGamma;
class PixOp;

class CMSModule {
public:
    virtual ~CMSModule();
    virtual CMSProfile* find_profile(const QORString& name) = 0;
    virtual CMSTransform* create_transform(CMSProfile& profile, CMSProfile& output) = 0;
    // Also the file extension of its profiles.
    virtual QORString name() const = 0;
};

class ColourManager : public ObjectProvider {
public:
    enum Status {
        CMS_NO_ERROR = 0,
        CMS_MODULE_MISSING = 1,
        CMS_MODULE_LOAD_ERROR = 2,
        CMS_NO_OUTPUT_PROFILE = 3,
        CMS_OUTPUT_PROFILE_ERROR = 4,
    };

    ColourManager();
    ~ColourManager() override;

    // The installed manager, made and installed on first use.
    static ColourManager* instance();
    // Makes the manager the instance; a second manager is refused (reported,
    // nothing changes, false). The instance lives for the process.
    static bool install(ColourManager* manager);

    void error_text(QORString& out) const;
    int status() const { return status_; }
    // The module's name, or "" without one.
    QORString module_name() const;

    // Reads this computer's entry of "host_profiles.dat" in the data folder and
    // sets the output profile and, when asked, the display gamma from it.
    void load_host_profile(bool set_gamma);
    // The same from another file and for a given computer name.
    void load_host_profile_from(const QORString& path, const QORString& computer, bool set_gamma);
    // The output profile name and gamma the file gives the computer: the first
    // entry for it or for "*", with the "GAMMA" set before it (1.0 when none).
    // An empty name when there is no such entry or the file cannot be read.
    static void read_host_profiles(const QORString& path, const QORString& computer, QORString& name,
                                   double& gamma);

    void set_output_profile(const QORString& path);
    const QORString& output_profile_name() const { return output_profile_name_; }

    // Accepted from 0.01 to 100.
    void set_gamma(double g);
    double gamma() const { return gamma_; }
    bool gamma_active() const { return gamma_active_; }
    // The exponents of the display and inverse gamma operations.
    double gamma_exponent() const { return gamma_; }
    double inverse_gamma_exponent() const { return 1.0 / gamma_; }
    void apply_gamma_to_colour(QORColour& colour) const;
    // While gamma is active, the display gamma (exponent gamma()) or its
    // inverse applied in place; whether it was.
    bool apply_gamma(QORPixmap* pixmap);
    bool apply_inverse_gamma(QORPixmap* pixmap);
    // The display hook install() hands to the pixmap code.
    DisplayFilter* display_gamma_filter() { return &display_hook_; }

    // A cache handle for the transform from that profile; -1 without a module.
    int acquire_profile(const QORString& profile_name);
    // The transform (made when needed), locked until unlock_object(handle).
    CMSTransform* lock_profile(int handle);

    // The handle a colour-profile operation holds for a profile file: -1 unless
    // the status is 0 and the file exists (symbolic links resolved); a link to
    // nothing is reported.
    int profile_handle_for(const QORString& profile_path);
    // An image's profile file: its extension replaced by the module's name
    // (removed without a module).
    QORString profile_path_for_image(const QORString& image_path) const;
    // The colour operation a colour-managed loader applies to an image file's
    // pixels: a new ColourProfileOp for its profile file while the status is 0,
    // else null.
    PixOp* profile_op_for_image(const QORString& image_path);

    // The colour space in which colours are now expressed; empty until set.
    // Safe from several threads, like the converters below.
    QORString current_colour_space() const;
    void set_current_colour_space(const QORString& name);
    // Keeps the converter from the named space (replacing an earlier one);
    // null removes it.
    void register_converter(const QORString& name, std::shared_ptr<const ColourConverter> converter);
    // The converter from the named space, held for as long as the caller keeps
    // it; null when colour management has none.
    std::shared_ptr<const ColourConverter> lock_converter(const QORString& name) const;

    QORObject* create_object(ProviderEntry& entry) override;
    virtual CMSTransform* make_transform(const ObjectProviderID& key);
    virtual void ensure_output_profile();

protected:
    // None is ever loaded; owned.
    CMSModule* module_ = nullptr;

private:
    class DisplayGammaHook : public DisplayFilter {
    public:
        explicit DisplayGammaHook(ColourManager& m) : manager_(m) {}
        bool apply(QORPixmap* pixmap) override { return manager_.apply_gamma(pixmap); }
        bool is_active() const override { return manager_.gamma_active(); }

    private:
        ColourManager& manager_;
    };

    void load_module();

    QORString output_profile_name_;
    bool gamma_active_ = false;
    double gamma_ = 1.0;
    CMSProfile* output_profile_ = nullptr;
    int status_ = CMS_NO_ERROR;
    // Made on first use with the stored gamma (or its inverse), dropped when it changes.
    std::unique_ptr<PixOpGamma> gamma_op_;
    std::unique_ptr<PixOpGamma> inverse_gamma_op_;
    DisplayGammaHook display_hook_{*this};
    mutable std::mutex spaces_lock_;
    QORString current_space_;
    std::map<std::string, std::shared_ptr<const ColourConverter>> converters_;
};
