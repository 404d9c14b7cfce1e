import { mount } from 'svelte';
import '@fontsource/ibm-plex-sans/400.css';
import '@fontsource/ibm-plex-sans/500.css';
import '@fontsource/ibm-plex-sans/600.css';
import '@fontsource/ibm-plex-mono/400.css';
import './styles/symbols.css';
import './styles/global.css';
import App from './shell/App.svelte';
import { loadInterfaceFonts, startedOrAfter } from './shell/startup/startup';
import { keepTypedTextWellFormed } from './shell/typedText';
import { afterPaint } from './state/afterPaint';
import { offerSaveBeforeClose } from './state/saving/closeSave';
import { store } from './state/store.svelte';

offerSaveBeforeClose(store);
keepTypedTextWellFormed();

void startedOrAfter(Promise.all([store.started, loadInterfaceFonts()])).then(() => {
  mount(App, { target: document.body });
  // What a start in two parts left to load comes once the first frame is shown.
  void store.started.then(() => afterPaint(() => store.loadRest()));
});
