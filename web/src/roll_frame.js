// The piano roll's frame: its bar (the loop, Loop selection, No loop, each
// voice's solo and mute, the keys) and its canvas, in the page's #roll
// section. It is part of the first load, so that the roll's place is taken
// before its drawing (piano_roll.js, a later part) comes in: the page does
// not move when the roll is drawn.
import { voiceCount } from './practice.js';

// The keys of the focused roll, for the help text and docs/web.md.
export const keys = [
  ['← →', 'the previous or next note'],
  ['↑ ↓', 'the note above or below, at the same time'],
  ['Ctrl+← →, Page Up/Down', 'the previous or next measure'],
  ['Home End', 'the first or last note'],
  ['Enter', 'to the note\'s text in the editor'],
  ['Space', 'play from the chosen measure (the loop when there is one), or stop'],
  ['L', 'loop the chosen measure'],
  ['[ ]', 'the loop starts or ends at the chosen measure'],
  ['X', 'no loop'],
  ['1 to 5', 'solo the voice (again: not)'],
  ['Shift+1 to 5', 'mute the voice (again: not)'],
  ['+ −', 'zoom in or out'],
];

// Fills `root` with the frame, as it is with no loop, solo or mute; gives
// its parts: { loopText, loopButton, clearButton, voiceButtons: [{ solo,
// mute }], canvas, said }, for the roll to wire.
export function rollFrame(root) {
  const doc = root.ownerDocument;
  const el = (tag, props = {}, ...children) => {
    const e = doc.createElement(tag);
    Object.assign(e, props);
    e.append(...children);
    return e;
  };
  const bar = el('div', { className: 'roll-bar' });
  const loopText = el('span', { className: 'roll-loop', id: 'roll-loop', textContent: 'No loop' });
  const loopButton = el('button', {
    type: 'button',
    id: 'roll-loop-selection',
    textContent: '⟲ Loop selection',
    title: 'Loop the measures of the text selected, or the cursor\'s measure (L in the roll: the chosen one)',
  });
  const clearButton = el('button', {
    type: 'button',
    id: 'roll-clear-loop',
    textContent: 'No loop',
    title: 'Play the whole song again (X in the roll)',
    disabled: true,
  });
  bar.append(loopText, loopButton, clearButton);
  const voices = el('span', { className: 'roll-voices', role: 'group' });
  voices.setAttribute('aria-label', 'Voices');
  const voiceButtons = [];
  for (let v = 1; v <= voiceCount; v += 1) {
    const button = (id, text, title, label) => {
      const b = el('button', { type: 'button', id, textContent: text, title });
      b.setAttribute('aria-label', label);
      b.setAttribute('aria-pressed', 'false');
      return b;
    };
    const solo = button(`solo-${v}`, 'S', `Solo voice ${v} (${v} in the roll)`, `Solo voice ${v}`);
    const mute = button(`mute-${v}`, 'M', `Mute voice ${v} (Shift+${v} in the roll)`, `Mute voice ${v}`);
    const chip = el('span', { className: `voice-chip voice-${v}`, textContent: String(v) });
    chip.setAttribute('aria-hidden', 'true');
    voices.append(el('span', { className: 'roll-voice' }, chip, solo, mute));
    voiceButtons.push({ solo, mute });
  }
  bar.append(voices);
  // The keys, for whoever looks for them.
  const list = el('dl');
  for (const [k, what] of keys) list.append(el('dt', { textContent: k }), el('dd', { textContent: what }));
  bar.append(el('details', { className: 'roll-help' }, el('summary', { textContent: 'Keys' }), list));
  const canvas = el('canvas', { id: 'roll-canvas', tabIndex: 0 });
  canvas.setAttribute('role', 'application');
  canvas.setAttribute('aria-roledescription', 'piano roll');
  canvas.setAttribute('aria-label', 'Piano roll');
  canvas.setAttribute('aria-describedby', 'roll-keys');
  const help = el('p', { id: 'roll-keys', className: 'visually-hidden' });
  help.textContent = `Keys: ${keys.map(([k, what]) => `${k}: ${what}`).join('; ')}.`;
  // What the keys chose, told to a screen reader (the page's own region
  // says only what plays).
  const said = el('div', { id: 'roll-said', className: 'visually-hidden' });
  said.setAttribute('role', 'status');
  said.setAttribute('aria-live', 'polite');
  root.append(bar, el('div', { className: 'roll-frame' }, canvas), help, said);
  return { loopText, loopButton, clearButton, voiceButtons, canvas, said };
}
