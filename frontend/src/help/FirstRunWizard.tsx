import { useState, type MouseEvent } from 'react';
import { useStudio } from '../shell/context';
import { Modal } from '../shell/Modal';
import { useStore } from '../shell/store';
import { LINKS, linkHost } from './links';
import './help.css';

const TOOLS: { name: string; text: string; url: string }[] = [
  { name: 'marrowBASIC 1.5.0 or newer', text: 'The compiler, and the source of the API help shown in the editor.', url: LINKS.marrowBasic },
  {
    name: 'VASM vasm6502_oldstyle, vasmz80_oldstyle, vasm6809_oldstyle and vasmm68k_mot 2.x',
    text: 'The assemblers marrowBASIC calls. VASM is one executable per CPU, so keep the builds together in one folder and point the VASM folder setting at it. The 6502 build covers the Commodore, Atari, Apple II and NES families; the Z80 build covers the Spectrum, ZX81, Amstrad CPC, MSX, ColecoVision, Game Boy and the other Z80 and 8080 targets; the 6809 build covers the Color Computer, which is the only 6809 target; and the 68000 build (vasmm68k_mot) covers the Amiga and the Atari ST. Ready-made builds for macOS, Linux and Windows are under Getting VASM on this website, and the author\'s own page has the Windows archives and the source. The author publishes no Windows build for 6809, so build that one from the source.',
    url: LINKS.vasm,
  },
  {
    name: 'NASM 2.x',
    text: 'The assembler for the DOS, PC and x86-64 targets (dos16, h120, pcjr, tandy1000, linux64 and win64). The other targets do not need it.',
    url: LINKS.nasm,
  },
  {
    name: 'An emulator',
    text: 'VICE for the Commodore machines, Mesen or FCEUX for the NES, Stella for the Atari 2600, A7800 (macOS and Linux) or EMU7800 (Windows) for the Atari 7800, WinUAE, FS-UAE or Amiberry for the Amiga, Hatari for the Atari ST, Retro Virtual Machine for the ZX Spectrum, Amstrad CPC, MSX, ColecoVision and Sega Master System. ares and BizHawk each cover several of the cartridge systems, and the NES in particular, from one installation.',
    url: LINKS.emulators,
  },
];

/** A link for the system browser, never followed inside the studio's own page. */
export function ExternalLink({ url, children }: { url: string; children?: React.ReactNode }) {
  const { platform } = useStudio();
  const open = (e: MouseEvent) => {
    e.preventDefault();
    platform.openExternal(url);
  };
  return (
    <a href={url} target="_blank" rel="noopener noreferrer" onClick={open}>
      {children ?? linkHost(url)}
    </a>
  );
}

/** The first-run wizard: shown once, before anything is searched for. */
export function FirstRunWizard() {
  const { store } = useStudio();
  const open = useStore(store, (s) => s.wizardOpen);
  return open ? <WizardSteps /> : null;
}

function WizardSteps() {
  const { prefs } = useStudio();
  const [step, setStep] = useState<1 | 2>(1);
  const close = () => prefs.wizardClose();

  if (step === 1) {
    return (
      <Modal eyebrow="First run · step 1 of 2" title="Welcome to Marrow Studio" closeLabel="Close first-run setup" onCancel={close} className="wizard">
        <div className="dialog-scroll">
          <p className="modal-text">
            Marrow Studio is the editor, the workshops and the build front end. It drives the tools you install yourself, and it searches for
            nothing until you ask it to.
          </p>
          <ol className="wizard-tools">
            {TOOLS.map((tool) => (
              <li key={tool.name}>
                <div className="wizard-tool-name">{tool.name}</div>
                <div className="wizard-tool-text">{tool.text}</div>
                <ExternalLink url={tool.url} />
              </li>
            ))}
          </ol>
          <p className="wizard-note">
            Installing later is a normal way to start: the editor, the workshops and every demo project work without any of them. When the tools
            are in place, open <strong>Tools → Settings → Toolchain</strong>, point the studio at them and choose{' '}
            <strong>Check installation</strong>.
          </p>
        </div>
        <div className="modal-buttons">
          <button
            type="button"
            className="button"
            onClick={() => {
              prefs.wizardLater();
              setStep(2);
            }}
          >
            I will install these later
          </button>
          <button
            type="button"
            className="button primary"
            data-autofocus
            onClick={() => {
              prefs.wizardContinue();
              setStep(2);
            }}
          >
            Continue
          </button>
        </div>
      </Modal>
    );
  }

  return (
    <Modal eyebrow="First run · step 2 of 2" title="Create your first project" closeLabel="Close first-run setup" onCancel={close} className="wizard" key="step2">
      <p className="modal-text">A project keeps your source, its assets and the build settings together in one folder. Nothing is created until you say so.</p>
      <p className="wizard-note">
        <strong>Project → New</strong> asks for a folder and a name and sets up an empty <code>src/main.mbs</code>, a folder for each asset type
        and a <code>.marrow</code> manifest. The demo projects in the download are good starting points too, and can be opened the same way as
        any other project.
      </p>
      <div className="modal-buttons">
        <button type="button" className="button" onClick={close}>
          Not now
        </button>
        <button type="button" className="button primary" data-autofocus onClick={() => prefs.wizardCreateProject()}>
          Create a project…
        </button>
      </div>
    </Modal>
  );
}
