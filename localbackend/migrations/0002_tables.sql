-- The tables the client reads and writes, each readable and writable only by its owner.

create table public.vault_folders (
    id uuid primary key default gen_random_uuid(),
    user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    name text not null,
    -- a deleted parent leaves its sub-folders at the top level rather than deleting them
    parent_id uuid references public.vault_folders (id) on delete set null,
    created_at timestamptz not null default now()
);
create index vault_folders_user_idx on public.vault_folders (user_id, created_at);

create table public.vault_documents (
    id uuid primary key default gen_random_uuid(),
    user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    title text,
    content_text text,
    file_url text,
    file_path text,
    mime_type text,
    file_size_kb bigint,
    category text not null default 'uncategorized',
    tags text[] not null default '{}',
    page_count bigint,
    word_count bigint,
    language text,
    source text,
    image_caption text,
    thumbnail_url text,
    interactive_elements jsonb,
    interactive_responses jsonb,
    render_type text,
    render_data text,
    -- documents of a deleted folder stay in the Vault, outside any folder
    folder_id uuid references public.vault_folders (id) on delete set null,
    created_at timestamptz not null default now(),
    updated_at timestamptz not null default now()
);
create index vault_documents_user_idx on public.vault_documents (user_id, created_at desc);

create table public.prompt_history (
    id uuid primary key default gen_random_uuid(),
    user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    original_intent text not null,
    generated_prompt text not null,
    "timestamp" timestamptz not null default now(),
    is_saved_as_template boolean not null default false,
    used_template_title text,
    input_precision double precision not null default 0,
    output_precision double precision not null default 0,
    documents_used jsonb not null default '[]'::jsonb
);
create index prompt_history_user_idx on public.prompt_history (user_id, "timestamp" desc);

create table public.conversations (
    id uuid primary key default gen_random_uuid(),
    user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    title text not null default 'New Conversation',
    last_updated timestamptz not null default now(),
    thinking_phase text,
    created_at timestamptz not null default now()
);
create index conversations_user_idx on public.conversations (user_id, last_updated desc);

create table public.messages (
    id uuid primary key default gen_random_uuid(),
    conversation_id uuid not null references public.conversations (id) on delete cascade,
    user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    text text,
    sender text,
    "timestamp" timestamptz default now(),
    -- pgvector is not packaged here; the vector is kept as a plain float array
    embedding real[],
    mentioned_document_ids uuid[]
);
create index messages_conversation_idx on public.messages (conversation_id, "timestamp");

create table public.permission_requests (
    id uuid primary key default gen_random_uuid(),
    user_id uuid not null references auth.users (id) on delete cascade,
    key_name text not null,
    reason text,
    status text not null default 'pending' check (status in ('pending', 'granted', 'denied')),
    created_at timestamptz not null default now(),
    resolved_at timestamptz
);
create index permission_requests_user_idx on public.permission_requests (user_id, created_at);

create table public.user_profiles (
    id uuid primary key references auth.users (id) on delete cascade,
    user_role text,
    preferred_tools text[] not null default '{}',
    user_branch text,
    client_count text,
    builder_type text,
    created_at timestamptz not null default now(),
    updated_at timestamptz not null default now()
);

-- Row security: every table answers only its owner's rows. References to folders and
-- conversations must point at the caller's own rows too (a foreign key alone would accept
-- another user's id and reveal that it exists).

alter table public.vault_folders enable row level security;
alter table public.vault_documents enable row level security;
alter table public.prompt_history enable row level security;
alter table public.conversations enable row level security;
alter table public.messages enable row level security;
alter table public.permission_requests enable row level security;
alter table public.user_profiles enable row level security;

create or replace function public.owns_folder(folder uuid) returns boolean
    language sql stable security definer set search_path = ''
as $$
    select folder is null
        or exists (select 1 from public.vault_folders f where f.id = folder and f.user_id = auth.uid())
$$;

create or replace function public.owns_conversation(conversation uuid) returns boolean
    language sql stable security definer set search_path = ''
as $$
    select exists (select 1 from public.conversations c
                   where c.id = conversation and c.user_id = auth.uid())
$$;

revoke all on function public.owns_folder(uuid), public.owns_conversation(uuid) from public;
grant execute on function public.owns_folder(uuid), public.owns_conversation(uuid) to authenticated;

create policy own_rows on public.vault_folders for all to authenticated
    using (user_id = auth.uid())
    with check (user_id = auth.uid() and public.owns_folder(parent_id));

create policy own_rows on public.vault_documents for all to authenticated
    using (user_id = auth.uid())
    with check (user_id = auth.uid() and public.owns_folder(folder_id));

create policy own_rows on public.prompt_history for all to authenticated
    using (user_id = auth.uid())
    with check (user_id = auth.uid());

create policy own_rows on public.conversations for all to authenticated
    using (user_id = auth.uid())
    with check (user_id = auth.uid());

create policy own_rows on public.messages for all to authenticated
    using (user_id = auth.uid())
    with check (user_id = auth.uid() and public.owns_conversation(conversation_id));

create policy own_rows on public.permission_requests for all to authenticated
    using (user_id = auth.uid())
    with check (user_id = auth.uid());

create policy own_rows on public.user_profiles for all to authenticated
    using (id = auth.uid())
    with check (id = auth.uid());

grant usage on schema public to anon, authenticated, service_role;
grant select, insert, update, delete on
    public.vault_folders, public.vault_documents, public.prompt_history, public.conversations,
    public.messages, public.user_profiles
    to authenticated;
-- The workflow files permission requests; the user only answers them.
grant select, delete on public.permission_requests to authenticated;
grant update (status, resolved_at) on public.permission_requests to authenticated;
grant all on all tables in schema public to service_role;
