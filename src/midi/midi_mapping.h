#pragma once

#include <cstdint>

#include "score/wave_definition.h"

namespace quintora {

// How a sounding note of the score becomes a note of General MIDI: its
// channel, note number, program, pan and velocity. docs/midi.md lists the
// same tables for a person.

inline constexpr std::uint8_t percussionChannel = 9;  // channel 10, counted from 1

// Where a note goes and what it plays there.
struct MidiVoiceNote {
    std::uint8_t channel = 0;  // 0..15: voice v on channel v, percussion on 9
    std::uint8_t key = 0;      // the MIDI note number
    std::uint8_t velocity = 0;
    std::uint8_t program = 0;  // General MIDI program 0..127; unused on percussion
    std::uint8_t pan = 0;      // controller 10: 0 left, 127 right
};

// `voice` 0..4, `slot` the output slot (0 and 1 on the left), `pitch` the
// pitch index 1..88, `wave` the waveform 0..4 its slot plays and its
// definition. A tempered pitch is its semitone, pitch index 46 (A4) being
// note 69; a fixed pitch, or any note of a noise waveform, is a drum on the
// percussion channel.
MidiVoiceNote midiVoiceNote(std::uint8_t voice, std::uint8_t slot, std::uint8_t pitch,
                            std::uint8_t wave, const WaveDefinition& definition);

}  // namespace quintora
