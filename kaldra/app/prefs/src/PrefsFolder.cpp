/*
 * Builds the path of the application's folder and creates the folder on request.
 */
#include "PrefsFolder.h"

#include "AlertHandler.h"
#include "FileUtils.h"
#include "ProcessEnv.h"
#include "QORMessage.h"

QORString kaldra_prefs_folder(bool create) {
    // The parent directory comes first, since make_directory() below is asked for the last
    // component.
    if (create) make_user_prefs_dir();
    QORString folder = user_prefs_dir();
    folder.add_path_component(QORString("Kaldra"));
    // Never world-writable: the umask narrows 0755 further, never widens it.
    if (create && !is_directory(folder) && make_directory(folder, 0755) != 0) {
        alert(QORMessage("base/CantMakePrefsDir", MessageText(folder)));
        return QORString("");
    }
    return folder;
}
