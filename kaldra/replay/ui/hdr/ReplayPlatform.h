// The program's services for movie generation: the save requester for the
// movie's name, the progress panel with its Stop button, the desktop's player,
// and the thumbnail shown on its canvas as each frame reaches the movie.
#pragma once
#include "ReplayMovie.h"

class ReplayThumbnail;

// The thumbnail may be null; it must outlive the services.
ReplayMovie::Services replay_platform_services(ReplayThumbnail* thumbnail);
