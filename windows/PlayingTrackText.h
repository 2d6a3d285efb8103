// The text that the Post Options window puts into "Music:" for a track a media player reports:
// "Artist - Title", several artists joined with ", "; the title alone without artists. Without
// a title, the file name of the track's url, without its last extension, stands in for it.
// Control characters become spaces, for a one-line field. Empty when the track gives no text.
// Any thread.
#pragma once

#include <string>

#include "MediaPlayers.h"

std::string PlayingTrackText(const PlayingTrack& track);
