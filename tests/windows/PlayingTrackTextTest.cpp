#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayingTrackText.h"

TEST(PlayingTrackText, ArtistsTitleOrTheFileNameOfTheUrl) {
    struct Case {
        std::vector<std::string> artists;
        std::string title;
        std::string url;
        std::string text;
    } cases[] = {
        {{"The Testers"}, "Blue Song", "file:///m/x.wav", "The Testers - Blue Song"},
        {{"Ann", "Bo", "Cy"}, "Trio", "", "Ann, Bo, Cy - Trio"},
        {{}, "Only Title", "file:///m/other.ogg", "Only Title"},
        // Without a title, the url's file name stands in, decoded, without its last extension.
        {{}, "", "file:///music/My%20Tune.v2.flac", "My Tune.v2"},
        {{"Band"}, "", "file:///music/Song.mp3", "Band - Song"},
        {{}, "", "https://radio.example/live/stream.ogg?session=1#top", "stream"},
        {{}, "", "song", "song"},
        {{}, "", "file:///m/.hidden", ".hidden"},
        {{},
         "",
         "file:///m/%C3%BCber.wav",
         "\xc3\xbc"
         "ber"},
        // Escapes that do not decode to printable UTF-8 stay as the url spells them.
        {{}, "", "file:///m/bad%FFname.wav", "bad%FFname"},
        {{}, "", "file:///m/two%0Alines.wav", "two%0Alines"},
        {{}, "", "file:///m/100%.wav", "100%"},
        // A one-line field: control characters in what a player reports become one space.
        {{"Ann\tLee", "\n"}, "Two\r\nLines\n", "", "Ann Lee - Two Lines"},
        {{}, "\x1b", "file:///m/x.wav", "x"},
        // Nothing to show: the field is left alone.
        {{}, "", "http://radio.example/", ""},
        {{"Band"}, "", "", ""},
        {{}, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(PlayingTrackText(PlayingTrack{c.title, c.artists, c.url}), c.text);
    }
}
