// Dubbing mode's three panels and the top bar's mode switch.
export { DubTakesPanel } from "./takes/dub_takes_panel";
export { VoicePanel } from "./voice/voice_panel";
export { DubMixTimeline } from "./mix/dub_mix_timeline";
export { ModeSwitch } from "./mode_switch";
