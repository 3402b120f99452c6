/*
 * Asks again until the name is non-empty and not in the taken list, handing the last rejected text
 * to the prompt; a cancelled prompt returns the empty string, which no accepted name can be.
 */
#include "PaletteNameCheck.h"

#include <algorithm>
#include <memory>

#include "QORMessage.h"
#include "StringPrompt.h"

QORString accept_palette_name(const QORString& name, const std::vector<QORString>& taken) {
    QORString candidate = name;
    for (;;) {
        const bool free = !candidate.is_empty() && std::find(taken.begin(), taken.end(), candidate) == taken.end();
        if (free) return candidate;
        StringPrompt prompt;
        std::unique_ptr<QORString> answer = prompt.ask(QORMessage("kalinkpaint/RenamePalette"), candidate);
        if (answer == nullptr) return QORString("");
        candidate = *answer;
    }
}
